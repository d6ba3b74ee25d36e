/*
 * Draws one environment row and swaps its trailing area on hover. refresh sets the texts, then
 * calls refreshIcon and refreshTrailing. refreshTrailing either builds a new action bar of
 * RowAction buttons while the pointer is over the row, or shows the running label, link mark and
 * chevron. Each button calls a member that passes the row's copy of the environment to
 * EnvironmentActions, ProcessManager or the desktop launcher. The row redraws when setEnvironment
 * gets a different record, when the favicon set changes, and when this environment's tunnel turns
 * active or inactive.
 */
#include "EnvironmentRowView.h"

#include "EnvironmentActions.h"
#include "Helpers/Colors.h"
#include "Helpers/Fade.h"
#include "Helpers/Fonts.h"
#include "Helpers/RowAction.h"
#include "Helpers/RowIcon.h"
#include "Helpers/Symbol.h"
#include "Helpers/UserTextLabel.h"
#include "Platform/DesktopLauncher.h"
#include "Services/EnvironmentStore.h"
#include "Services/FaviconService.h"
#include "Services/ProcessManager.h"
#include "Services/TunnelManager.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <utility>

namespace {

// Makes a mouse-transparent symbol label so clicks on it reach the row; the pixmap is drawn at the
// parent's device pixel ratio, so the parent must not be null.
QLabel *symbolLabel(const QString &name, qreal size, const QColor &color, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setPixmap(Symbol::pixmap(name, size, color, parent->devicePixelRatioF()));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

// A compact row gets no name label and shows the command larger, in 13-point primary instead of
// 11-point secondary; m_name then stays null and refresh skips it.
EnvironmentRowView::EnvironmentRowView(const DevEnvironment &environment, bool compact,
                                       EnvironmentStore *store, TunnelManager *tunnelManager, QWidget *parent)
    : HoverRow(parent)
    , m_environment(environment)
    , m_compact(compact)
    , m_store(store)
    , m_tunnelManager(tunnelManager)
    , m_icon(new QLabel(this))
    , m_command(new UserTextLabel(compact ? Fonts::monospaced(13) : Fonts::monospaced(11),
                                  compact ? Colors::primary() : Colors::secondary(), 1, this))
    , m_status(new QWidget(this))
    , m_linkMark(symbolLabel(QStringLiteral("link"), 8, Colors::blue(), m_status))
    , m_chevron(symbolLabel(QStringLiteral("chevron.right"), 10,
                            Colors::withOpacity(Colors::secondary(), 0.3), this)) {
    setObjectName(QStringLiteral("environmentRowView"));
    m_icon->setFixedSize(RowIcon::side, RowIcon::side);
    // The icon lets clicks through to the row, like the symbol labels.
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_command->setObjectName(QStringLiteral("commandText"));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addStretch(1);
    if (!compact) {
        m_name = new UserTextLabel(Fonts::system(13, QFont::Medium), Colors::primary(), 1, this);
        m_name->setObjectName(QStringLiteral("nameText"));
        texts->addWidget(m_name);
    }
    texts->addWidget(m_command);
    texts->addStretch(1);

    m_status->setObjectName(QStringLiteral("runningStatus"));
    m_status->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The Running label and the link mark share m_status, which refreshTrailing shows only while
    // the environment runs.
    auto *running = new QLabel(QStringLiteral("Running"), m_status);
    running->setObjectName(QStringLiteral("runningText"));
    running->setFont(Fonts::system(10, QFont::Medium));
    Colors::setTextColor(running, Colors::green());
    auto *statusLayout = new QHBoxLayout(m_status);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(3);
    statusLayout->addWidget(m_linkMark);
    statusLayout->addWidget(running);
    m_chevron->setObjectName(QStringLiteral("chevron"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 8, 14, 8);
    layout->setSpacing(12);
    layout->addWidget(m_icon);
    layout->addLayout(texts, 1);
    layout->addWidget(m_status);
    layout->addWidget(m_chevron);

    // Without a tunnel manager, isTunnelActive is false, so the row shows neither the link mark
    // nor the copy button.
    if (m_tunnelManager) {
        connect(m_tunnelManager, &TunnelManager::tunnelStatesChanged, this, [this] {
            // Redraws only when this environment's tunnel turns on or off, not on other changes to
            // the tunnel states.
            if (isTunnelActive() != m_tunnelActive)
                refreshTrailing();
        });
    }
    // Custom icons can arrive later; each change of the icon set redraws the icon.
    connect(&FaviconService::shared(), &FaviconService::iconsChanged, this, &EnvironmentRowView::refreshIcon);
    refresh();
}

void EnvironmentRowView::setEnvironment(const DevEnvironment &environment) {
    // An equal record leaves the row as it is, so an open hover bar is not rebuilt.
    if (environment == m_environment)
        return;
    m_environment = environment;
    refresh();
}

bool EnvironmentRowView::isRunning() const {
    return m_environment.status == RunStatus::Running;
}

bool EnvironmentRowView::isTunnelActive() const {
    return m_tunnelManager && m_tunnelManager->state(m_environment.id).isActive();
}

// Checks the same cases in the same order as openTerminal, except that openTerminal also needs a
// pid before it shows the running terminal.
QString EnvironmentRowView::terminalHelp() const {
    if (isRunning())
        return QStringLiteral("Show Terminal");
    if (QFileInfo::exists(ProcessManager::logFileURL(m_environment.id)))
        return QStringLiteral("Show Last Output");
    return QStringLiteral("Open Terminal");
}

void EnvironmentRowView::refresh() {
    if (m_name)
        m_name->setText(m_environment.name);
    m_command->setText(m_environment.command);
    refreshIcon();
    refreshTrailing();
}

void EnvironmentRowView::refreshIcon() {
    // Custom icons are keyed by the environment's name, so a rename changes which icon applies.
    const QString key = FaviconService::normalizedKey(QStringLiteral("env_") + m_environment.name);
    const auto &icons = FaviconService::shared().icons();
    const auto custom = icons.constFind(key);
    const qreal ratio = devicePixelRatioF();
    // A custom icon wins over the run state; without one, the row shows a green bolt while running
    // and a gray terminal symbol otherwise.
    if (custom != icons.cend()) {
        m_icon->setPixmap(RowIcon::custom(*custom, ratio));
    } else if (isRunning()) {
        m_icon->setPixmap(RowIcon::symbol(Colors::withOpacity(Colors::green(), 0.15),
                                          QStringLiteral("bolt.fill"), Colors::green(), ratio));
    } else {
        m_icon->setPixmap(RowIcon::symbol(Colors::withOpacity(Colors::gray(), 0.1),
                                          QStringLiteral("terminal"), Colors::secondary(), ratio));
    }
}

void EnvironmentRowView::refreshTrailing() {
    // Records the tunnel state seen now; buildActionBar reads it, and the tunnel signal handler
    // compares against it.
    m_tunnelActive = isTunnelActive();
    if (m_actionBar) {
        // The bar may hold the button whose action led here.
        m_actionBar->hide();
        m_actionBar->deleteLater();
        m_actionBar = nullptr;
    }
    // While hovering, a fresh bar replaces the status and chevron so its buttons match the current
    // state; once setEnvironment brings a running record, for example, the new bar has Stop in
    // place of Run.
    if (isHovering()) {
        m_status->hide();
        m_chevron->hide();
        m_actionBar = buildActionBar();
        static_cast<QHBoxLayout *>(layout())->addWidget(m_actionBar);
        m_actionBar->show();
        return;
    }
    // Off hover, the link mark sits inside m_status, so it shows only when the tunnel is active
    // and the environment also runs.
    m_linkMark->setVisible(m_tunnelActive);
    m_status->setVisible(isRunning());
    m_chevron->show();
}

QWidget *EnvironmentRowView::buildActionBar() {
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("actionBar"));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // Each button calls the given member function on this row; the buttons are children of the bar
    // and go with it.
    const auto add = [&](const char *name, const QString &symbol, const QColor &color, const QString &help,
                         void (EnvironmentRowView::*action)()) {
        auto *button = new RowAction(
            symbol, color, help, [this, action] { (this->*action)(); }, bar);
        button->setObjectName(QLatin1String(name));
        layout->addWidget(button);
    };
    const bool running = isRunning();
    // Run and Stop take the first place; the run state picks one of them.
    if (running)
        add("stopButton", QStringLiteral("stop.fill"), Colors::red(), QStringLiteral("Stop"),
            &EnvironmentRowView::stop);
    else
        add("runButton", QStringLiteral("play.fill"), Colors::green(), QStringLiteral("Run"),
            &EnvironmentRowView::run);
    add("terminalButton", QStringLiteral("terminal"), Colors::primary(), terminalHelp(),
        &EnvironmentRowView::openTerminal);
    // Optional buttons: the editor only when an IDE is set, the browser only while running with a
    // port, and the tunnel URL only if the tunnel was active at the last refreshTrailing.
    if (m_environment.ide != IDEType::None)
        add("editorButton", QStringLiteral("chevron.left.forwardslash.chevron.right"), Colors::primary(),
            QStringLiteral("Open ") + displayName(m_environment.ide), &EnvironmentRowView::openEditor);
    add("fileManagerButton", QStringLiteral("folder"), Colors::primary(),
        QStringLiteral("Open in File Manager"), &EnvironmentRowView::showInFileManager);
    if (running && m_environment.port)
        add("browserButton", QStringLiteral("globe"), Colors::primary(),
            QStringLiteral("Open localhost:%1").arg(*m_environment.port), &EnvironmentRowView::openBrowser);
    if (m_tunnelActive)
        add("copyTunnelURLButton", QStringLiteral("link"), Colors::blue(), QStringLiteral("Copy Tunnel URL"),
            &EnvironmentRowView::copyTunnelURL);
    return bar;
}

void EnvironmentRowView::hoverChanged(bool hovering) {
    // The action bar and the run state with the chevron cross-fade in the same 0.15 s ease-out. The bar
    // may hold the button whose action led here: it goes later.
    if (hovering) {
        Fade::outAndHide(m_status);
        Fade::outAndHide(m_chevron);
    } else if (m_actionBar) {
        // On leaving, the old bar is detached from m_actionBar first, so refreshTrailing does not
        // hide and delete it at once; the fade deletes it when it ends.
        Fade::outAndDelete(std::exchange(m_actionBar, nullptr));
    }
    refreshTrailing();
    // Fades in only what refreshTrailing left visible: the new bar on entering; on leaving, the
    // chevron, plus the status only while running.
    for (QWidget *incoming :
         hovering ? QList<QWidget *>{m_actionBar} : QList<QWidget *>{m_status, m_chevron}) {
        if (incoming && incoming->isVisible())
            Fade::in(incoming);
    }
}

void EnvironmentRowView::run() {
    EnvironmentActions::run(m_environment, m_store);
}

void EnvironmentRowView::stop() {
    EnvironmentActions::stop(m_environment, m_store, m_tunnelManager);
}

void EnvironmentRowView::openTerminal() {
    // A running record with a pid shows its terminal; otherwise the last output opens if a log
    // file exists, else a new terminal at the working directory.
    if (isRunning() && m_environment.pid)
        ProcessManager::showTerminal(m_environment.id, *m_environment.pid, m_environment.workingDirectory);
    else if (QFileInfo::exists(ProcessManager::logFileURL(m_environment.id)))
        ProcessManager::showLastOutput(m_environment.id, m_environment.workingDirectory);
    else
        ProcessManager::openTerminalAt(m_environment.workingDirectory);
}

void EnvironmentRowView::openEditor() {
    ProcessManager::openIDE(m_environment.ide, m_environment.workingDirectory);
}

void EnvironmentRowView::showInFileManager() {
    DesktopLauncher::current().openFolder(m_environment.workingDirectory);
}

void EnvironmentRowView::openBrowser() {
    // Without a port nothing opens.
    if (m_environment.port)
        ProcessManager::openInBrowser(*m_environment.port);
}

void EnvironmentRowView::copyTunnelURL() {
    const QString url = EnvironmentActions::activeTunnelURL(m_environment.id, m_tunnelManager);
    // An empty URL leaves the clipboard unchanged.
    if (!url.isEmpty())
        EnvironmentActions::copyText(url);
}
