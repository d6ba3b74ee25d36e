/*
 * Builds the settings screen as rows in a scroll area, under a header with Back and a centred
 * title. The storage row reveals the store's file. The export and import rows run a file dialog
 * through FilePanel and pass bytes to or from the store. Both report through showStatus, which
 * fills the shared status line and records the message and error flag for the public getters. Each
 * showStatus call schedules its own clearStatus, statusDuration later.
 */
#include "InlineSettingsView.h"

#include "Platform/AtomicFile.h"
#include "Platform/Console.h"
#include "Platform/DesktopLauncher.h"
#include "SectionHeader.h"
#include "Services/AppConstants.h"
#include "Services/EnvironmentStore.h"
#include "Services/UserPreferences.h"
#include "SettingActionRow.h"
#include "SettingDivider.h"
#include "SettingRow.h"
#include "Views/Helpers/BackButton.h"
#include "Views/Helpers/Colors.h"
#include "Views/Helpers/FilePanel.h"
#include "Views/Helpers/Fonts.h"
#include "Views/Helpers/NoHighlightButtonStyle.h"
#include "Views/Helpers/ScreenScrollArea.h"
#include "Views/Helpers/SwitchToggle.h"
#include "Views/Helpers/Symbol.h"
#include "Views/Helpers/TextLabel.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// One filter for both dialogs, so export and import offer the same kind of file.
const QString jsonFilter = QStringLiteral("JSON (*.json)");

// The application's icon at 36 x 36 with rounded corners. Without an icon of its own the application is
// shown by the symbol of its tray icon on a faint tile.
QPixmap applicationIcon(qreal devicePixelRatio) {
    constexpr int side = 36;
    // The pixmap holds side × ratio device pixels but is drawn at 36 logical pixels: at ratio 2 it
    // is 72 × 72.
    QPixmap pixmap(QSize(side, side) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, side, side), 8, 8);
    // Clipping to the rounded outline rounds the window icon's corners as well as the fallback
    // tile.
    painter.setClipPath(outline);
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) {
        painter.drawPixmap(QRect(0, 0, side, side), icon.pixmap(QSize(side, side), devicePixelRatio));
        return pixmap;
    }
    // Fallback when the application has no window icon: a tile at 10 % of the primary colour.
    painter.fillPath(outline, Colors::primaryAt(0.1));
    const QPixmap symbol =
        Symbol::pixmap(QStringLiteral("terminal.fill"), 18, Colors::primary(), devicePixelRatio);
    const QSizeF symbolSize = symbol.deviceIndependentSize();
    // Centres by logical size, not device pixels, so the offset is the same at any ratio: a
    // 20-pixel symbol would start at (36 − 20) / 2 = 8.
    painter.drawPixmap(QPointF((side - symbolSize.width()) / 2, (side - symbolSize.height()) / 2), symbol);
    return pixmap;
}

} // namespace

InlineSettingsView::InlineSettingsView(EnvironmentStore *store, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent)
    , m_store(store) {
    setObjectName(QStringLiteral("inlineSettingsView"));

    auto *launchSwitch = new SwitchToggle;
    launchSwitch->setObjectName(QStringLiteral("launchAtLoginSwitch"));
    // Starts from the stored preference, so the switch shows the current state.
    launchSwitch->setChecked(UserPreferences::shared().launchAtLoginIsEnabled());
    // Only the user's clicks reach the preference, never the value the screen starts with.
    connect(launchSwitch, &SwitchToggle::clicked, this,
            [](bool checked) { UserPreferences::shared().setLaunchAtLoginIsEnabled(checked); });

    // Only the file's name is shown, not its folder.
    auto *fileName = TextLabel::create(QFileInfo(m_store->storageURL()).fileName(), Fonts::monospaced(11),
                                       Colors::secondary(), nullptr);
    fileName->setObjectName(QStringLiteral("storageFileName"));

    // Created empty and hidden. showStatus gives it text and colour and shows it.
    m_statusLine = TextLabel::create({}, Fonts::system(10), Colors::green(), nullptr);
    m_statusLine->setObjectName(QStringLiteral("statusLine"));
    m_statusLine->setAlignment(Qt::AlignCenter);
    m_statusLine->setContentsMargins(16, 4, 16, 4);
    // One 10-point line plus 4 pixels above and below, so the line's height does not depend on its
    // text.
    m_statusLine->setFixedHeight(4 + Fonts::lineHeight(10) + 4);
    m_statusLine->hide();

    auto *launchRow =
        new SettingRow(QStringLiteral("power"), QStringLiteral("Launch at Login"), launchSwitch);
    launchRow->setObjectName(QStringLiteral("launchAtLoginRow"));
    // Clicking the row outside its value reveals the file.
    auto *storageRow = new SettingRow(QStringLiteral("externaldrive"), QStringLiteral("Storage"), fileName,
                                      [this] { revealStorage(); });
    storageRow->setObjectName(QStringLiteral("storageRow"));
    auto *exportRow = new SettingActionRow(QStringLiteral("square.and.arrow.up"),
                                           QStringLiteral("Export JSON"), [this] { exportJSON(); });
    exportRow->setObjectName(QStringLiteral("exportRow"));
    auto *importRow = new SettingActionRow(QStringLiteral("square.and.arrow.down"),
                                           QStringLiteral("Import JSON"), [this] { importJSON(); });
    importRow->setObjectName(QStringLiteral("importRow"));

    // Rows are created without a parent. Adding them to this layout makes them children of rows.
    auto *rows = new QWidget;
    rows->setObjectName(QStringLiteral("settingsRows"));
    auto *rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 4, 0, 4);
    rowsLayout->setSpacing(0);
    rowsLayout->addWidget(new SectionHeader(QStringLiteral("General")));
    rowsLayout->addWidget(launchRow);
    rowsLayout->addWidget(new SettingDivider);
    rowsLayout->addWidget(new SectionHeader(QStringLiteral("Data")));
    rowsLayout->addWidget(storageRow);
    rowsLayout->addWidget(exportRow);
    rowsLayout->addWidget(importRow);
    // The status line sits under the import row, next to the actions it reports on.
    rowsLayout->addWidget(m_statusLine);
    rowsLayout->addWidget(new SettingDivider);
    rowsLayout->addWidget(new SectionHeader(QStringLiteral("About")));
    rowsLayout->addWidget(aboutRow());
    rowsLayout->addWidget(new SettingDivider);
    rowsLayout->addWidget(quitRow());
    // Keeps the rows at the top when they are shorter than the scroll area.
    rowsLayout->addStretch(1);

    auto *scroll = new ScreenScrollArea(rows);
    scroll->setObjectName(QStringLiteral("settingsScroll"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header(std::move(onBack)));
    // Inset 12 from the sides and 0 vertically, so the line sits directly under the header.
    layout->addWidget(new SettingDivider(nullptr, 12, 0));
    // Stretch factor 1 gives the scroll area all the height the header and divider do not take.
    layout->addWidget(scroll, 1);
}

QWidget *InlineSettingsView::header(std::function<void()> onBack) {
    auto *back = new BackButton(std::move(onBack));

    QFont titleFont = Fonts::system(12, QFont::Bold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    // Upper case with 1.5-pixel letter spacing, in the same style as the toolbar title.
    auto *title = TextLabel::create(QStringLiteral("SETTINGS"), titleFont, Colors::secondary(), nullptr);
    title->setObjectName(QStringLiteral("settingsTitle"));
    // On the line of the Back button's 13-pixel text, so that the two share their baseline.
    title->setFixedHeight(Fonts::lineHeight(13));

    auto *bar = new QWidget;
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->addWidget(back);
    layout->addStretch(1);
    layout->addWidget(title);
    layout->addStretch(1);
    // Balances the Back button so the title sits in the middle.
    layout->addSpacing(50);
    return bar;
}

QWidget *InlineSettingsView::aboutRow() {
    auto *icon = new QLabel;
    icon->setObjectName(QStringLiteral("applicationIcon"));
    icon->setFixedSize(36, 36);
    // Drawn at this widget's device pixel ratio when the row is built. The label's fixed 36 × 36
    // size matches the pixmap's logical size.
    icon->setPixmap(applicationIcon(devicePixelRatioF()));

    auto *name = TextLabel::create(QStringLiteral("Tolvin"), Fonts::system(13, QFont::DemiBold),
                                   Colors::primary(), nullptr);
    name->setObjectName(QStringLiteral("applicationName"));
    auto *version =
        TextLabel::create(QStringLiteral("Dev Environment Manager · ") + AppConstants::currentVersion(),
                          Fonts::system(10), Colors::secondary(), nullptr, 1);
    version->setObjectName(QStringLiteral("applicationVersion"));
    auto *texts = new QVBoxLayout;
    // The version's descenders take a row of the row's padding below it; the texts stay centred on the
    // icon as without it.
    texts->setContentsMargins(0, 1, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(name);
    texts->addWidget(version);

    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("aboutRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(12);
    layout->addWidget(icon);
    layout->addLayout(texts);
    layout->addStretch(1);
    return row;
}

QWidget *InlineSettingsView::quitRow() {
    QColor red = Colors::red();
    red.setAlphaF(0.8f);
    // A flat button whose icon and text are child labels laid out inside it, both in red at 80 %
    // opacity.
    auto *button = new QPushButton;
    button->setObjectName(QStringLiteral("quitRow"));
    button->setStyle(NoHighlightButtonStyle::shared());
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    auto *icon = new QLabel(button);
    icon->setPixmap(
        Symbol::pixmap(QStringLiteral("rectangle.portrait.and.arrow.right"), 12, red, devicePixelRatioF()));
    auto *text = TextLabel::create(QStringLiteral("Quit Tolvin"), Fonts::system(13), red, button);
    for (QLabel *part : {icon, text})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->addWidget(icon);
    layout->addWidget(text);
    layout->addStretch(1);
    // Takes its height from the inner layout: 10 pixels above and below plus the taller of the
    // icon and the text.
    button->setMinimumHeight(layout->sizeHint().height());
    // Ends the event loop at once; environment processes keep running, the program's end stops the
    // tunnels. exit(), not quit(): quit() first closes every window, and closing the window of a desktop
    // without a tray quits as the menu's Quit does.
    connect(button, &QPushButton::clicked, qApp, [] { QCoreApplication::exit(0); });
    return button;
}

void InlineSettingsView::revealStorage() {
    const QString path = m_store->storageURL();
    // Shows the file in the file manager when it exists. When it does not exist, opens the folder
    // it is expected in.
    if (QFileInfo::exists(path))
        DesktopLauncher::current().revealFile(path);
    else
        DesktopLauncher::current().openFolder(QFileInfo(path).absolutePath());
}

// The store's writer cannot fail, so there is no "Failed to encode" case: the bytes are always a bundle.
void InlineSettingsView::exportJSON() {
    // The bytes are taken before the dialog opens, so the export holds the store as it was when
    // Export was clicked.
    const QByteArray bytes = m_store->exportJSON();
    FilePanel::run(
        QString(),
        [](QFileDialog *savePanel) {
            savePanel->setAcceptMode(QFileDialog::AcceptSave);
            savePanel->setFileMode(QFileDialog::AnyFile);
            savePanel->setNameFilter(jsonFilter);
            // Adds .json when the typed name has no suffix.
            savePanel->setDefaultSuffix(QStringLiteral("json"));
            savePanel->selectFile(QStringLiteral("environments.json"));
        },
        [this, &bytes](const QString &path) {
            // A failed write leaves an earlier backup as it was instead of a truncated file.
            if (const std::optional<QString> error = AtomicFile::write(path, bytes)) {
                // The full error text goes to the console. The status line only says that the
                // export failed.
                Console::printLine("Export failed: " + *error);
                showStatus(QStringLiteral("Export failed"), true);
            } else {
                showStatus(QStringLiteral("Exported"), false);
            }
        });
}

void InlineSettingsView::importJSON() {
    FilePanel::run(
        QString(),
        [](QFileDialog *openPanel) {
            openPanel->setAcceptMode(QFileDialog::AcceptOpen);
            // Only an existing file can be chosen.
            openPanel->setFileMode(QFileDialog::ExistingFile);
            openPanel->setNameFilter(jsonFilter);
        },
        [this](const QString &path) {
            QFile file(path);
            // A file that cannot be opened and data the store rejects show the same status. The &&
            // means the file is read only after it opened.
            if (file.open(QIODevice::ReadOnly) && m_store->importJSON(file.readAll()))
                showStatus(QStringLiteral("Imported"), false);
            else
                showStatus(QStringLiteral("Import failed"), true);
        });
}

void InlineSettingsView::showStatus(const QString &message, bool isError) {
    // The fields mirror the label, so statusMessage() and statusIsError() report what is on
    // screen.
    m_statusMessage = message;
    m_statusIsError = isError;
    m_statusLine->setText(message);
    // Red for errors, green otherwise, set anew on each call because one label serves both.
    Colors::setTextColor(m_statusLine, isError ? Colors::red() : Colors::green());
    m_statusLine->show();
    // Every status clears the line when its own time is up; a later status neither cancels nor
    // postpones an earlier one's clearing.
    QTimer::singleShot(statusDuration, Qt::PreciseTimer, this, &InlineSettingsView::clearStatus);
}

void InlineSettingsView::clearStatus() {
    // Clears whatever is shown, so an earlier timer can hide a later status early: "Exported" at 0
    // s and "Import failed" at 2 s leaves the second visible only until 2.5 s. Resetting makes
    // statusMessage() empty again.
    m_statusMessage.reset();
    m_statusLine->hide();
}
