/*
 * Shows one environment on its own screen: a fixed header with back, delete and edit, a top block
 * with the icon editor, name and status dot, and below it blocks that are rebuilt whole. Those
 * blocks are the details, run or stop with tunnel sharing, and a grid of actions. The view works
 * on its own copy of the environment. Store changes reach it on a later turn, which copies the
 * stored record back and rebuilds. Tunnel state and provider changes rebuild at once. Copy
 * feedback flags drive a timed cross-fade between an old and a new look of a rebuilt widget.
 */
#include "EnvironmentDetailView.h"

#include "EnvironmentActions.h"
#include "Helpers/ActionGridButton.h"
#include "Helpers/ActionRow.h"
#include "Helpers/AlertOverlay.h"
#include "Helpers/BackButton.h"
#include "Helpers/Colors.h"
#include "Helpers/DetailRow.h"
#include "Helpers/Fade.h"
#include "Helpers/Fonts.h"
#include "Helpers/NoHighlightButtonStyle.h"
#include "Helpers/ProgressSpinner.h"
#include "Helpers/ScreenScrollArea.h"
#include "Helpers/Symbol.h"
#include "Helpers/TextLabel.h"
#include "Helpers/UserTextLabel.h"
#include "IconEditorView.h"
#include "Models/IDEType.h"
#include "Platform/DesktopLauncher.h"
#include "Services/EnvironmentStore.h"
#include "Services/ProcessManager.h"
#include "Services/TunnelManager.h"
#include "SettingsView/SettingDivider.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// How long a copy shows its checkmark before the normal look returns, in milliseconds.
constexpr int copyFeedbackMs = 1000;

// A symbol centred in a box 20 wide, as the tunnel rows show it.
QLabel *symbolLabel(const QString &symbol, qreal size, const QColor &color) {
    auto *label = new QLabel;
    label->setPixmap(Symbol::pixmap(symbol, size, color, label->devicePixelRatioF()));
    // The fixed 20-pixel width lines the tunnel rows' text up whatever each symbol's own width.
    label->setFixedWidth(20);
    label->setAlignment(Qt::AlignCenter);
    // Clicks pass through the label to the button beneath, so the whole panel is clickable.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// Shared row layout for the tunnel section: 12 pixels on each side and 10 between items. The
// vertical padding is 8 for most states and 6 for the error row.
QHBoxLayout *tunnelRowLayout(QWidget *row, int verticalPadding) {
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, verticalPadding, 12, verticalPadding);
    layout->setSpacing(10);
    return layout;
}

// A plain button drawn as a faint rounded panel (primary at 3 %) under the row its layout holds, with
// no hover highlight.
class PanelButton : public QPushButton {
public:
    PanelButton() {
        setStyle(NoHighlightButtonStyle::shared());
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // With a layout set on the button, its size follows the row it holds, not the button's own
    // text and icon, which stay empty here.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QPushButton::sizeHint(); }
    QSize minimumSizeHint() const override {
        return layout() ? layout()->minimumSize() : QPushButton::minimumSizeHint();
    }

protected:
    // Only the panel is drawn; the row's labels are child widgets painted on top, and no frame
    // from the button style appears.
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Colors::primaryAt(0.03));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
};

} // namespace

// Builds the fixed parts once; the changing blocks come from the refresh at the end.
// m_storeChanged runs followStore when it is scheduled from the store's signal below.
EnvironmentDetailView::EnvironmentDetailView(const DevEnvironment &environment, EnvironmentStore *store,
                                             TunnelManager *tunnelManager, std::function<void()> onBack,
                                             std::function<void(const DevEnvironment &)> onEdit,
                                             QWidget *parent)
    : QWidget(parent)
    , m_environment(environment)
    , m_store(store)
    , m_tunnelManager(tunnelManager)
    , m_storeChanged(
          store, [this] { followStore(); }, this)
    , m_onBack(std::move(onBack))
    , m_onEdit(std::move(onEdit)) {
    setObjectName(QStringLiteral("environmentDetail"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 10, 16, 10);
    // The default spacing of a row's items.
    header->setSpacing(8);
    // The back button calls m_onBack through this, so the callback is read at click time.
    header->addWidget(new BackButton([this] { m_onBack(); }));
    header->addStretch(1);
    auto *deleteButton = new QPushButton;
    deleteButton->setObjectName(QStringLiteral("deleteButton"));
    deleteButton->setStyle(NoHighlightButtonStyle::shared());
    deleteButton->setFocusPolicy(Qt::NoFocus);
    deleteButton->setCursor(Qt::PointingHandCursor);
    deleteButton->setToolTip(QStringLiteral("Delete"));
    deleteButton->setAccessibleName(QStringLiteral("Delete"));
    const QPixmap trash = Symbol::pixmap(QStringLiteral("trash"), 12, Colors::red(), devicePixelRatioF());
    deleteButton->setIcon(QIcon(trash));
    // The icon size is the pixmap's device-independent size, so a high-density screen draws it
    // sharp at the same logical size.
    deleteButton->setIconSize(trash.deviceIndependentSize().toSize());
    // The header's buttons stand on one line of its 13-pixel text, as the back button does.
    deleteButton->setFixedHeight(Fonts::lineHeight(13));
    connect(deleteButton, &QPushButton::clicked, this, &EnvironmentDetailView::confirmDelete);
    header->addWidget(deleteButton);
    auto *editButton = new QPushButton(QStringLiteral("Edit"));
    editButton->setObjectName(QStringLiteral("editButton"));
    editButton->setStyle(NoHighlightButtonStyle::shared());
    editButton->setFocusPolicy(Qt::NoFocus);
    editButton->setCursor(Qt::PointingHandCursor);
    editButton->setFont(Fonts::system(13));
    editButton->setFixedHeight(Fonts::lineHeight(13));
    Colors::setTextColor(editButton, Colors::secondary());
    // Hands out the view's current copy, which followStore keeps in step with the store.
    connect(editButton, &QPushButton::clicked, this, [this] { m_onEdit(m_environment); });
    header->addWidget(editButton);
    layout->addLayout(header);
    layout->addWidget(new SettingDivider(this, 12, 0));

    // The body scrolls while the header and divider stay fixed above it.
    auto *body = new QWidget;
    body->setAutoFillBackground(false);
    m_content = new QVBoxLayout(body);
    m_content->setContentsMargins(0, 8, 0, 16);
    m_content->setSpacing(16);

    auto *top = new QVBoxLayout;
    top->setSpacing(8);
    IconEditorView::Style iconStyle;
    iconStyle.exampleDomain = QStringLiteral("github.com");
    // The icon key is env_ followed by the name, so a rename changes the key; refresh sets it
    // again on each rebuild.
    m_iconEditor = new IconEditorView(QStringLiteral("env_") + m_environment.name, iconStyle, this);
    auto *icon = new QVBoxLayout;
    icon->setSpacing(0); // the editor brings its own
    icon->addWidget(m_iconEditor->iconButton(), 0, Qt::AlignHCenter);
    icon->addWidget(m_iconEditor->editor(), 0, Qt::AlignHCenter);
    top->addLayout(icon);
    m_name = new UserTextLabel(Fonts::system(15, QFont::DemiBold), Colors::primary(), 0);
    m_name->setObjectName(QStringLiteral("detailName"));
    m_name->setAlignment(Qt::AlignHCenter);
    top->addWidget(m_name);
    auto *status = new QHBoxLayout;
    status->setSpacing(4);
    // The stretches on both sides centre the dot and the text as a pair.
    status->addStretch(1);
    m_statusDot = new QLabel;
    m_statusDot->setFixedSize(6, 6);
    status->addWidget(m_statusDot);
    m_statusText = TextLabel::create(QString(), Fonts::system(11), Colors::secondary());
    m_statusText->setObjectName(QStringLiteral("detailStatus"));
    status->addWidget(m_statusText);
    status->addStretch(1);
    top->addLayout(status);
    m_content->addLayout(top);
    // The stretch stays last: refresh inserts the changing blocks at index 1, between the top and
    // this stretch, so the content sits at the top of the scroll area.
    m_content->addStretch(1);

    auto *scroll = new ScreenScrollArea(body);
    scroll->setObjectName(QStringLiteral("detailScroll"));
    layout->addWidget(scroll, 1);

    if (m_store) {
        // followStore runs on a later turn of the event loop, not inside the store's signal.
        connect(m_store, &EnvironmentStore::environmentsChanged, &m_storeChanged, &NextTurnCall::schedule);
    }
    if (m_tunnelManager) {
        // Tunnel changes are read from the tunnel manager during refresh itself, so the rebuild
        // runs at once.
        connect(m_tunnelManager, &TunnelManager::tunnelStatesChanged, this, &EnvironmentDetailView::refresh);
        connect(m_tunnelManager, &TunnelManager::installedProvidersChanged, this,
                &EnvironmentDetailView::refresh);
    }
    // The first refresh builds the changing blocks for the first time.
    refresh();
}

bool EnvironmentDetailView::isRunning() const {
    return m_environment.status == RunStatus::Running;
}

void EnvironmentDetailView::followStore() {
    // When the record is no longer in the store, the view keeps its last copy and does not
    // rebuild.
    if (const DevEnvironment *record = m_store ? m_store->environment(m_environment.id) : nullptr) {
        m_environment = *record;
        refresh();
    }
}

void EnvironmentDetailView::refresh() {
    const bool running = isRunning();
    // Set again because an edit may have renamed the environment.
    m_iconEditor->setRawKey(QStringLiteral("env_") + m_environment.name);
    if (running)
        m_iconEditor->setFallback(Colors::withOpacity(Colors::green(), 0.15), QStringLiteral("bolt.fill"),
                                  Colors::green());
    else
        m_iconEditor->setFallback(Colors::withOpacity(Colors::gray(), 0.1), QStringLiteral("terminal"),
                                  Colors::secondary());
    m_name->setText(m_environment.name);
    // The pixmap is sized in device pixels and tagged with the ratio, so the dot stays 6 logical
    // pixels and sharp; at ratio 2 it holds 12 by 12 pixels.
    QPixmap dot(QSize(6, 6) * devicePixelRatioF());
    dot.setDevicePixelRatio(devicePixelRatioF());
    dot.fill(Qt::transparent);
    {
        QPainter painter(&dot);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(running ? Colors::green() : Colors::withOpacity(Colors::gray(), 0.4));
        painter.drawEllipse(QRectF(0, 0, 6, 6));
    }
    m_statusDot->setPixmap(dot);
    m_statusText->setText(running ? QStringLiteral("Running") : QStringLiteral("Stopped"));

    // The blocks below the top are built anew; the old ones leave the tree at once (so that lookups see
    // only the new ones) and are deleted once the event that caused the change is over.
    if (m_shareMenu) {
        m_shareMenu->hide();
        m_shareMenu->setParent(nullptr);
        m_shareMenu->deleteLater();
    }
    if (m_changing) {
        m_changing->hide();
        m_changing->setParent(nullptr);
        m_changing->deleteLater();
    }
    auto *changing = new QWidget;
    auto *blocks = new QVBoxLayout(changing);
    blocks->setContentsMargins(0, 0, 0, 0);
    blocks->setSpacing(16);
    blocks->addWidget(buildDetails());
    blocks->addWidget(buildRunStop());
    blocks->addWidget(buildActionGrid());
    // Index 1 puts the blocks after the top layout and before the closing stretch.
    m_content->insertWidget(1, changing);
    m_changing = changing;
}

QWidget *EnvironmentDetailView::buildDetails() {
    auto *details = new QWidget;
    auto *layout = new QVBoxLayout(details);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(8);
    const auto add = [layout](const char *name, const QString &label, const QString &value, bool monospaced) {
        auto *row = new DetailRow(label, value, monospaced);
        row->setObjectName(QString::fromLatin1(name));
        layout->addWidget(row);
    };
    add("commandRow", QStringLiteral("Command"), m_environment.command, true);
    add("directoryRow", QStringLiteral("Directory"), m_environment.workingDirectory, true);
    // The IDE row appears only when an IDE is set, and the port row only while running with a
    // known port.
    if (m_environment.ide != IDEType::None)
        add("ideRow", QStringLiteral("IDE"), displayName(m_environment.ide), false);
    if (isRunning() && m_environment.port)
        add("portRow", QStringLiteral("Port"), QString::number(*m_environment.port), false);
    return details;
}

QWidget *EnvironmentDetailView::buildRunStop() {
    auto *block = new QWidget;
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(8);
    // A stopped environment gets only the Run row; the tunnel section needs a running process on a
    // known port.
    if (!isRunning()) {
        auto *runButton = new ActionRow(QStringLiteral("play.fill"), Colors::green(), QStringLiteral("Run"),
                                        [this] { run(); });
        runButton->setObjectName(QStringLiteral("runButton"));
        layout->addWidget(runButton);
        return block;
    }
    auto *stopButton =
        new ActionRow(QStringLiteral("stop.fill"), Colors::red(), QStringLiteral("Stop"), [this] { stop(); });
    stopButton->setObjectName(QStringLiteral("stopButton"));
    layout->addWidget(stopButton);
    if (m_environment.port) {
        // The section may be null (no tunnel manager, or idle with no installed provider), and
        // then nothing is added.
        if (QWidget *section = tunnelSection(*m_environment.port))
            layout->addWidget(section);
    }
    return block;
}

QWidget *EnvironmentDetailView::tunnelSection(qint64 port) {
    if (!m_tunnelManager)
        return nullptr;
    const TunnelState state = m_tunnelManager->state(m_environment.id);
    // The lambda checks the tunnel manager again when it is clicked, and uses the id of the copy
    // at that moment.
    const auto start = [this, port](TunnelProvider provider) {
        if (m_tunnelManager)
            m_tunnelManager->startTunnel(m_environment.id, port, provider);
    };
    switch (state.kind) {
    case TunnelState::Kind::Idle: {
        // Idle gives no row when no provider is installed, a direct Share via row for one
        // provider, and a panel that opens a menu for several.
        const QList<TunnelProvider> providers = m_tunnelManager->installedProviders();
        if (providers.isEmpty())
            return nullptr;
        if (providers.size() == 1) {
            const TunnelProvider provider = providers.first();
            auto *share = new ActionRow(QStringLiteral("link"), Colors::blue(),
                                        QStringLiteral("Share via ") + displayName(provider),
                                        [start, provider] { start(provider); });
            share->setObjectName(QStringLiteral("shareButton"));
            return share;
        }
        // The panel holds its own row of symbol, text and chevrons in place of button text.
        auto *trigger = new PanelButton;
        trigger->setObjectName(QStringLiteral("shareMenuButton"));
        auto *row = tunnelRowLayout(trigger, 8);
        row->addWidget(symbolLabel(QStringLiteral("link"), 12, Colors::blue()));
        QLabel *text = TextLabel::create(QStringLiteral("Share Port"), Fonts::system(13), Colors::primary());
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(text);
        row->addStretch(1);
        QLabel *chevrons = symbolLabel(QStringLiteral("chevron.up.chevron.down"), 9, Colors::secondary());
        // This undoes symbolLabel's 20-pixel fixed width: the maximum becomes unbounded, then the
        // minimum 0.
        chevrons->setFixedWidth(QWIDGETSIZE_MAX);
        chevrons->setMinimumWidth(0);
        row->addWidget(chevrons);
        // Shown with popup(), never exec(): a rebuild while it is open must not delete it under a nested
        // event loop.
        auto *menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("shareMenu"));
        // Kept so the next refresh can hide and delete it.
        m_shareMenu = menu;
        for (const TunnelProvider provider : providers) {
            QAction *item =
                menu->addAction(Symbol::icon(iconName(provider), Colors::primary()), displayName(provider),
                                this, [start, provider] { start(provider); });
            item->setObjectName(toRaw(provider));
        }
        connect(trigger, &QPushButton::clicked, menu,
                [trigger, menu] { menu->popup(trigger->mapToGlobal(QPoint(0, trigger->height()))); });
        return trigger;
    }
    case TunnelState::Kind::Connecting: {
        auto *connecting = new QWidget;
        connecting->setObjectName(QStringLiteral("tunnelConnecting"));
        auto *row = tunnelRowLayout(connecting, 8);
        auto *spinnerBox = new QHBoxLayout;
        spinnerBox->setContentsMargins(2, 0, 2, 0);
        spinnerBox->addWidget(new ProgressSpinner);
        row->addLayout(spinnerBox);
        // With no provider the name is empty, giving "Connecting via ...".
        const QString name = state.provider ? displayName(*state.provider) : QString();
        QLabel *text = TextLabel::create(QStringLiteral("Connecting via %1...").arg(name), Fonts::system(13),
                                         Colors::secondary());
        text->setObjectName(QStringLiteral("tunnelConnectingText"));
        row->addWidget(text);
        row->addStretch(1);
        return connecting;
    }
    case TunnelState::Kind::Active: {
        auto *button = new PanelButton;
        button->setObjectName(QStringLiteral("tunnelURLButton"));
        auto *row = tunnelRowLayout(button, 8);
        if (state.provider)
            row->addWidget(symbolLabel(iconName(*state.provider), 12, Colors::blue()));
        auto *url = new UserTextLabel(Fonts::monospaced(11), Colors::primary(), 1);
        url->setObjectName(QStringLiteral("tunnelURL"));
        url->setText(state.url);
        // Long URLs are cut in the middle, so both their start and their end stay visible.
        url->setElideMode(Qt::ElideMiddle);
        row->addWidget(url, 1);
        auto *indicator = new QLabel;
        indicator->setObjectName(QStringLiteral("tunnelCopyIndicator"));
        indicator->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The copy icon turns into a green checkmark while showCopyFeedback holds m_showURLCopied
        // set.
        indicator->setPixmap(
            m_showURLCopied
                ? Symbol::pixmap(QStringLiteral("checkmark"), 10, Colors::green(), devicePixelRatioF())
                : Symbol::pixmap(QStringLiteral("doc.on.doc"), 10, Colors::secondary(), devicePixelRatioF()));
        row->addWidget(indicator);
        // A click anywhere on the panel copies the URL.
        connect(button, &QPushButton::clicked, this, &EnvironmentDetailView::copyTunnelURL);
        return button;
    }
    case TunnelState::Kind::Error: {
        auto *error = new QWidget;
        error->setObjectName(QStringLiteral("tunnelError"));
        auto *row = tunnelRowLayout(error, 6);
        row->addWidget(symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 12, Colors::orange()));
        auto *message = new UserTextLabel(Fonts::system(11), Colors::secondary(), 2);
        message->setObjectName(QStringLiteral("tunnelErrorMessage"));
        message->setText(state.message);
        row->addWidget(message, 1);
        return error;
    }
    }
    // Reached only for a kind value outside the cases above.
    return nullptr;
}

QWidget *EnvironmentDetailView::buildActionGrid() {
    auto *grid = new QWidget;
    grid->setObjectName(QStringLiteral("actionGrid"));
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(8);
    // Three columns of equal stretch, each with a 10-pixel minimum width.
    for (int column = 0; column < 3; ++column) {
        layout->setColumnStretch(column, 1);
        layout->setColumnMinimumWidth(column, 10);
    }
    int cells = 0;
    const auto add = [&](const char *name, const QString &symbol, const QColor &color, const QString &label,
                         std::function<void()> action) {
        auto *cell = new ActionGridButton(symbol, color, label, std::move(action));
        cell->setObjectName(QString::fromLatin1(name));
        // Cells fill row by row: the fifth cell (cells is 4) lands in row 1, column 1.
        layout->addWidget(cell, cells / 3, cells % 3);
        ++cells;
    };
    const bool running = isRunning();
    // Captured by value below, so a later rebuild that replaces m_environment cannot change what
    // an old cell opens.
    const QString directory = m_environment.workingDirectory;
    add("terminalCell", QStringLiteral("terminal"), Colors::primary(), QStringLiteral("Terminal"),
        [this] { openTerminal(); });
    // Last Output is offered only while stopped, and only when the environment's log file exists
    // on disk.
    if (!running && QFileInfo::exists(ProcessManager::logFileURL(m_environment.id)))
        add("lastOutputCell", QStringLiteral("text.page"), Colors::primary(), QStringLiteral("Last Output"),
            [id = m_environment.id, directory] { ProcessManager::showLastOutput(id, directory); });
    if (m_environment.ide != IDEType::None)
        add("editorCell", QStringLiteral("chevron.left.forwardslash.chevron.right"), Colors::primary(),
            displayName(m_environment.ide),
            [ide = m_environment.ide, directory] { ProcessManager::openIDE(ide, directory); });
    add("finderCell", QStringLiteral("folder"), Colors::primary(), QStringLiteral("Files"),
        [directory] { DesktopLauncher::current().openFolder(directory); });
    // The copy cell looks like a green checkmark while m_showCopied is set; setCopyFeedback finds
    // it by this object name for the cross-fade.
    add("copyPathCell", m_showCopied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"),
        m_showCopied ? Colors::green() : Colors::primary(),
        m_showCopied ? QStringLiteral("Copied!") : QStringLiteral("Copy Path"), [this] { copyPath(); });
    if (running && m_environment.port) {
        const qint64 port = *m_environment.port;
        add("browserCell", QStringLiteral("globe"), Colors::primary(),
            QStringLiteral("localhost:%1").arg(port), [port] { ProcessManager::openInBrowser(port); });
        // Open URL and Stop Share join the browser cell only while the tunnel is active. A running
        // environment shows at most seven cells, over three rows; a stopped one shows at most
        // five.
        if (m_tunnelManager && m_tunnelManager->state(m_environment.id).isActive()) {
            add("openURLCell", QStringLiteral("globe"), Colors::blue(), QStringLiteral("Open URL"),
                [this] { openTunnelURL(); });
            add("stopShareCell", QStringLiteral("xmark.circle.fill"), Colors::red(),
                QStringLiteral("Stop Share"), [this] {
                    if (m_tunnelManager)
                        m_tunnelManager->stopTunnel(m_environment.id);
                });
        }
    }
    return grid;
}

void EnvironmentDetailView::run() {
    EnvironmentActions::run(m_environment, m_store);
}

void EnvironmentDetailView::stop() {
    EnvironmentActions::stop(m_environment, m_store, m_tunnelManager);
}

void EnvironmentDetailView::openTerminal() {
    // A stopped environment opens a new terminal at its directory. A running one needs its pid to
    // show that process's terminal, and without a pid nothing happens.
    if (!isRunning())
        ProcessManager::openTerminalAt(m_environment.workingDirectory);
    else if (m_environment.pid)
        ProcessManager::showTerminal(m_environment.id, *m_environment.pid, m_environment.workingDirectory);
}

void EnvironmentDetailView::copyPath() {
    EnvironmentActions::copyText(m_environment.workingDirectory);
    // The flag is passed as a member pointer, so one routine serves both the path cell and the URL
    // indicator.
    showCopyFeedback(&EnvironmentDetailView::m_showCopied);
}

void EnvironmentDetailView::copyTunnelURL() {
    const QString url = EnvironmentActions::activeTunnelURL(m_environment.id, m_tunnelManager);
    if (url.isEmpty())
        return;
    EnvironmentActions::copyText(url);
    showCopyFeedback(&EnvironmentDetailView::m_showURLCopied);
}

void EnvironmentDetailView::showCopyFeedback(bool EnvironmentDetailView::*flag) {
    setCopyFeedback(flag, true);
    // The timer is tied to the view, so it does not fire once the view is gone.
    QTimer::singleShot(copyFeedbackMs, this, [this, flag] { setCopyFeedback(flag, false); });
}

void EnvironmentDetailView::setCopyFeedback(bool EnvironmentDetailView::*flag, bool shown) {
    // The feedback eases in and out: the look it leaves fades out as the new one fades in.
    const QString name = flag == &EnvironmentDetailView::m_showCopied ? QStringLiteral("copyPathCell")
                                                                      : QStringLiteral("tunnelCopyIndicator");
    QWidget *before = findChild<QWidget *>(name);
    // The old look is captured only when the flag really changes and the widget is visible;
    // otherwise no fade runs.
    const QPixmap picture =
        this->*flag != shown && before && before->isVisible() ? Fade::pictureOf(before) : QPixmap();
    this->*flag = shown;
    // refresh replaces the widget, so the new one must be looked up again afterwards.
    refresh();
    if (QWidget *after = findChild<QWidget *>(name); after && !picture.isNull())
        Fade::crossFade(after, picture, shown ? QEasingCurve::InCubic : QEasingCurve::OutCubic);
}

void EnvironmentDetailView::openTunnelURL() {
    // Strict parsing with the validity and relative checks opens only a full absolute URL; the
    // empty text returned with no active tunnel is invalid and opens nothing.
    const QUrl url(EnvironmentActions::activeTunnelURL(m_environment.id, m_tunnelManager), QUrl::StrictMode);
    if (url.isValid() && !url.isRelative())
        DesktopLauncher::current().openUrl(url);
}

void EnvironmentDetailView::confirmDelete() {
    const auto onDelete = [this] {
        // The record and the back callback are copied first: deleting from the store may rebuild
        // or remove this view, after which its members must not be read.
        const DevEnvironment record = m_environment;
        const std::function<void()> onBack = m_onBack;
        // The process keeps running, but a public share of its port would be left with no control to
        // stop it: the share ends with the record.
        if (m_tunnelManager)
            m_tunnelManager->stopTunnel(record.id);
        if (m_store)
            m_store->deleteEnvironment(record);
        // Back is called through the local copy, not the member.
        onBack();
    };
    // The name is quoted in the title, e.g. Delete "api"?, and onDelete is handed to the overlay
    // to run.
    AlertOverlay::present(this, QStringLiteral("Delete \"%1\"?").arg(m_environment.name),
                          QStringLiteral("This environment will be permanently removed."),
                          QStringLiteral("Delete"), onDelete);
}
