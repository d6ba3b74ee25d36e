/*
 * Builds the add-or-edit form from the FormMode. The constructor makes the text fields, fills them
 * from the mode, lays out the rows under a FormHeader, and connects the three required fields and
 * the store's folder list to refreshes. The header's Cancel calls only the cancel callback. Its
 * confirm button writes a trimmed DevEnvironment to the store with add or update, then calls the
 * done callback. The editor choice and the folder live in m_ide and m_folderId: the segment
 * buttons and the folder menu set them, and the save reads them.
 */
#include "EnvironmentFormView.h"

#include "Extensions/SpacesAndTabs.h"
#include "Helpers/Colors.h"
#include "Helpers/FilePanel.h"
#include "Helpers/Fonts.h"
#include "Helpers/FormField.h"
#include "Helpers/FormHeader.h"
#include "Helpers/Menus.h"
#include "Helpers/NoHighlightButtonStyle.h"
#include "Helpers/Symbol.h"
#include "Helpers/TextField.h"
#include "Helpers/UserTextLabel.h"
#include "Services/EnvironmentStore.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// Name of the dynamic property in which each IDE segment keeps the raw value of its choice; setIDE
// reads it back to decide which segment to check.
const char *const ideProperty = "ideRaw";

} // namespace

// The four text fields exist from the initializer list on, before prefill fills them and before
// the layout code places them.
EnvironmentFormView::EnvironmentFormView(EnvironmentStore *store, const FormMode &mode,
                                         std::function<void()> onDone, std::function<void()> onCancel,
                                         QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_mode(mode)
    , m_onDone(std::move(onDone))
    , m_onCancel(std::move(onCancel))
    , m_header(nullptr)
    , m_name(textField(QStringLiteral("nameField"), QStringLiteral("My App Frontend"), false))
    , m_command(textField(QStringLiteral("commandField"), QStringLiteral("bun dev"), true))
    , m_workingDirectory(
          textField(QStringLiteral("directoryField"), QStringLiteral("/path/to/project"), true))
    , m_port(textField(QStringLiteral("portField"), QStringLiteral("3000 (optional)"), false)) {
    setObjectName(QStringLiteral("environmentFormView"));
    // Edit sets the title to Edit Environment and the confirm button to Save; every create kind
    // shows New Environment and Add.
    const bool editing = m_mode.kind() == FormMode::Kind::Edit;
    m_header = new FormHeader(
        editing ? QStringLiteral("Edit Environment") : QStringLiteral("New Environment"),
        editing ? QStringLiteral("Save") : QStringLiteral("Add"), [this] { m_onCancel(); },
        [this] {
            // The confirm action saves first and only then hands control back, so the done
            // callback runs with the store already changed.
            saveEnvironment();
            m_onDone();
        });

    // Runs before idePicker and refreshFolders, which read m_ide and m_folderId: an edited
    // record's editor segment starts checked and its folder shows on the menu button.
    prefill();

    auto *fields = new QWidget;
    auto *fieldsLayout = new QVBoxLayout(fields);
    fieldsLayout->setContentsMargins(16, 16, 16, 16);
    fieldsLayout->setSpacing(12);
    fieldsLayout->addWidget(new FormField(QStringLiteral("Name"), QStringLiteral("tag"), m_name));
    fieldsLayout->addWidget(new FormField(QStringLiteral("Command"), QStringLiteral("terminal"), m_command));
    fieldsLayout->addWidget(
        new FormField(QStringLiteral("Directory"), QStringLiteral("folder"), directoryRow()));
    fieldsLayout->addWidget(new FormField(
        QStringLiteral("IDE"), QStringLiteral("chevron.left.forwardslash.chevron.right"), idePicker()));
    fieldsLayout->addWidget(new FormField(QStringLiteral("Port"), QStringLiteral("network"), m_port));
    // Kept in a member so refreshFolders can hide the whole Folder row while the store has no
    // folders.
    m_folderField =
        new FormField(QStringLiteral("Folder"), QStringLiteral("folder.fill"), folderMenuButton());
    m_folderField->setObjectName(QStringLiteral("folderField"));
    fieldsLayout->addWidget(m_folderField);
    fieldsLayout->addStretch(1);

    m_header->layOutScreen(this, fields);

    // Only the three required fields drive validity; the port field is not watched because isValid
    // ignores it.
    for (TextField *field : {m_name, m_command, m_workingDirectory})
        connect(field, &QLineEdit::textChanged, this, &EnvironmentFormView::refreshValidity);
    // The folder menu and its label follow the store's folders for as long as the form lives.
    connect(m_store, &EnvironmentStore::foldersChanged, this, &EnvironmentFormView::refreshFolders);
    refreshFolders();
    // Sets the header's first valid state: an empty create form starts invalid, and an edit of a
    // record with all three texts filled starts valid.
    refreshValidity();
}

TextField *EnvironmentFormView::textField(const QString &objectName, const QString &placeholder,
                                          bool monospaced) {
    auto *field = new TextField;
    field->setObjectName(objectName);
    field->setPlaceholderText(placeholder);
    // Command and directory use a 13-point monospaced font; name and port keep the field's default
    // font.
    if (monospaced)
        field->setFont(Fonts::monospaced(13));
    return field;
}

QWidget *EnvironmentFormView::directoryRow() {
    auto *browse = new QPushButton;
    browse->setObjectName(QStringLiteral("browseButton"));
    browse->setAccessibleName(QStringLiteral("Browse"));
    browse->setToolTip(QStringLiteral("Browse"));
    browse->setStyle(NoHighlightButtonStyle::shared());
    // The browse button takes no keyboard focus, so Tab moves between the text fields only.
    browse->setFocusPolicy(Qt::NoFocus);
    browse->setCursor(Qt::PointingHandCursor);
    browse->setIcon(QIcon(
        Symbol::pixmap(QStringLiteral("folder.badge.plus"), 12, Colors::secondary(), devicePixelRatioF())));
    browse->setIconSize(QSize(Symbol::sideFor(12), Symbol::sideFor(12)));
    connect(browse, &QPushButton::clicked, this, &EnvironmentFormView::chooseDirectory);

    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_workingDirectory, 1);
    layout->addWidget(browse);
    return row;
}

QWidget *EnvironmentFormView::idePicker() {
    auto *picker = new QWidget;
    picker->setObjectName(QStringLiteral("idePicker"));
    auto *layout = new QHBoxLayout(picker);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // One checkable segment per installed editor type; if m_ide is not among them, no segment
    // starts checked.
    for (const IDEType choice : installedIDETypes()) {
        auto *segment = new QPushButton(displayName(choice));
        segment->setObjectName(QStringLiteral("ideSegment"));
        segment->setProperty(ideProperty, toRaw(choice));
        segment->setCheckable(true);
        segment->setChecked(choice == m_ide);
        segment->setFocusPolicy(Qt::NoFocus);
        segment->setCursor(Qt::PointingHandCursor);
        segment->setFont(Fonts::system(11));
        segment->setStyleSheet(
            QStringLiteral(
                "QPushButton { color: %1; background: transparent; border: none; border-radius: 5px; "
                "padding: 3px 2px; }"
                "QPushButton:checked { color: %2; background: %3; }")
                .arg(Colors::secondary().name(QColor::HexArgb), Colors::primary().name(QColor::HexArgb),
                     Colors::primaryAt(0.15).name(QColor::HexArgb)));
        // setIDE resets every segment's check from the choice, which also undoes the toggle-off
        // that a click on the already checked segment would cause.
        connect(segment, &QPushButton::clicked, this, [this, choice] { setIDE(choice); });
        m_ideSegments.append(segment);
        layout->addWidget(segment, 1);
    }
    return picker;
}

QWidget *EnvironmentFormView::folderMenuButton() {
    m_folderButton = new QPushButton;
    m_folderButton->setObjectName(QStringLiteral("folderMenuButton"));
    m_folderButton->setStyle(NoHighlightButtonStyle::shared());
    m_folderButton->setFocusPolicy(Qt::NoFocus);
    m_folderButton->setCursor(Qt::PointingHandCursor);
    m_folderButton->setFlat(true);
    // The label sits inside the button with its own layout and carries the folder name;
    // refreshFolders finds it again by its object name.
    auto *text = new UserTextLabel(Fonts::system(13), Colors::secondary(), 1, m_folderButton);
    text->setObjectName(QStringLiteral("folderMenuText"));
    auto *chevron = new QLabel(m_folderButton);
    chevron->setPixmap(Symbol::pixmap(QStringLiteral("chevron.up.chevron.down"), 10, Colors::secondary(),
                                      devicePixelRatioF()));
    // Mouse-transparent so a click on the chevron reaches the button under it.
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(m_folderButton);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text, 1);
    layout->addWidget(chevron);
    // The flat button has no text of its own, so its minimum height comes from the label's size
    // hint.
    m_folderButton->setMinimumHeight(text->sizeHint().height());

    m_folderMenu = new QMenu(this);
    m_folderMenu->setObjectName(QStringLiteral("folderMenu"));
    connect(m_folderButton, &QPushButton::clicked, this, [this] {
        // The menu opens under the button's bottom-left corner, mapped to global coordinates.
        m_folderMenu->popup(m_folderButton->mapToGlobal(QPoint(0, m_folderButton->height())));
    });
    return m_folderButton;
}

void EnvironmentFormView::prefill() {
    // Create leaves every field empty; CreatePrefilled sets name and directory; CreateInFolder
    // sets the folder, and the directory only when the mode gives a non-empty one; Edit copies
    // every field, the port only when the record has one.
    switch (m_mode.kind()) {
    case FormMode::Kind::Create:
        break;
    case FormMode::Kind::CreatePrefilled:
        m_name->setText(m_mode.name());
        m_workingDirectory->setText(m_mode.workingDirectory());
        break;
    case FormMode::Kind::CreateInFolder:
        m_folderId = m_mode.folderId();
        if (!m_mode.workingDirectory().isEmpty())
            m_workingDirectory->setText(m_mode.workingDirectory());
        break;
    case FormMode::Kind::Edit: {
        const DevEnvironment &environment = m_mode.environment();
        m_name->setText(environment.name);
        m_command->setText(environment.command);
        m_workingDirectory->setText(environment.workingDirectory);
        m_ide = environment.ide;
        m_folderId = environment.folderId;
        if (environment.port)
            m_port->setText(QString::number(*environment.port));
        break;
    }
    }
    // A value longer than its field shows its start.
    for (TextField *field : {m_name, m_command, m_workingDirectory, m_port})
        field->setCursorPosition(0);
}

bool EnvironmentFormView::isValid() const {
    // A field holding only spaces and tabs trims to empty; for example, a name of two spaces and a
    // tab makes the whole form invalid.
    for (const TextField *field : {m_name, m_command, m_workingDirectory}) {
        if (SpacesAndTabs::trimmed(field->text()).isEmpty())
            return false;
    }
    return true;
}

QString EnvironmentFormView::selectedFolderName() const {
    // A linear search of the store's folders by id; with no id set the loop is skipped.
    if (m_folderId) {
        for (const EnvironmentFolder &folder : m_store->folders()) {
            if (folder.id == *m_folderId)
                return folder.name;
        }
    }
    return QStringLiteral("None");
}

std::optional<qint64> EnvironmentFormView::portFromText(const QString &text) {
    // Anchored at the very ends: "$" alone would let a final line feed through.
    static const QRegularExpression integer(
        QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    // Rejects any blank, decimal point or other character before conversion: " 3000" and "3000.0"
    // both give no port.
    if (!integer.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    // The pattern admits digit runs of any length; toLongLong reports failure for a value outside
    // the qint64 range, such as twenty nines, and that also gives no port.
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

void EnvironmentFormView::setIDE(IDEType ide) {
    m_ide = ide;
    // Compares by raw value because each segment stores toRaw of its choice under ideProperty.
    for (QPushButton *segment : std::as_const(m_ideSegments))
        segment->setChecked(segment->property(ideProperty).toString() == toRaw(ide));
}

void EnvironmentFormView::setFolderId(std::optional<QUuid> folderId) {
    m_folderId = folderId;
    // Redraws the label and rebuilds the menu, so the check mark moves to the new choice.
    refreshFolders();
}

void EnvironmentFormView::refreshFolders() {
    const QList<EnvironmentFolder> &folders = m_store->folders();
    // With no folders in the store, the whole Folder row is hidden.
    m_folderField->setVisible(!folders.isEmpty());
    auto *text = m_folderButton->findChild<QLabel *>(QStringLiteral("folderMenuText"));
    text->setText(selectedFolderName());
    // The label is drawn in the primary color while a folder id is set, and in the secondary color
    // for None.
    Colors::setTextColor(text, m_folderId ? Colors::primary() : Colors::secondary());

    // The menu is rebuilt from scratch each time: None, a separator, then each folder in the
    // store's order. The check mark goes to None when no id is set, otherwise to the folder whose
    // id matches.
    m_folderMenu->clear();
    const QIcon check = Symbol::icon(QStringLiteral("checkmark"), Colors::primary());
    QAction *none =
        m_folderMenu->addAction(QStringLiteral("None"), this, [this] { setFolderId(std::nullopt); });
    if (!m_folderId)
        none->setIcon(check);
    m_folderMenu->addSeparator();
    for (const EnvironmentFolder &folder : folders) {
        QAction *item = m_folderMenu->addAction(Menus::itemText(folder.name, m_folderMenu->font()), this,
                                                [this, id = folder.id] { setFolderId(id); });
        if (m_folderId == folder.id)
            item->setIcon(check);
    }
}

void EnvironmentFormView::refreshValidity() {
    m_header->setValid(isValid());
}

void EnvironmentFormView::saveEnvironment() {
    const bool editing = m_mode.kind() == FormMode::Kind::Edit;
    // An edit keeps the record's id and run state; a new record is stopped, with a new id.
    DevEnvironment environment = editing ? m_mode.environment() : DevEnvironment();
    if (!editing)
        environment.id = QUuid::createUuid();
    // Name, command and directory are saved with surrounding spaces and tabs removed, the same
    // trimming isValid uses; "  bun dev" followed by a tab is stored as "bun dev".
    environment.name = SpacesAndTabs::trimmed(m_name->text());
    environment.command = SpacesAndTabs::trimmed(m_command->text());
    environment.workingDirectory = SpacesAndTabs::trimmed(m_workingDirectory->text());
    environment.ide = m_ide;
    // An empty or non-numeric port field stores no port.
    environment.port = portFromText(m_port->text());
    environment.folderId = m_folderId;
    // An edit goes through update with the record's kept id; every create kind goes through add.
    if (editing)
        m_store->update(environment);
    else
        m_store->add(environment);
}

void EnvironmentFormView::chooseDirectory() {
    // The panel opens at the trimmed current directory text and accepts directories only.
    FilePanel::run(
        SpacesAndTabs::trimmed(m_workingDirectory->text()),
        [](QFileDialog *openPanel) {
            openPanel->setAcceptMode(QFileDialog::AcceptOpen);
            openPanel->setFileMode(QFileDialog::Directory);
            openPanel->setOption(QFileDialog::ShowDirsOnly);
            // A file dialog has no message line: its title carries the message.
            openPanel->setWindowTitle(QStringLiteral("Select the project directory"));
        },
        [this](const QString &chosen) {
            // Setting the text emits textChanged, which reruns refreshValidity; the cursor returns
            // to the start, as in prefill.
            m_workingDirectory->setText(chosen);
            m_workingDirectory->setCursorPosition(0);
        });
}
