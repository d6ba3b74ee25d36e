#include "AppDelegate.h"

#include "Extensions/NotificationCenter.h"
#include "Platform/OpenFilesLimit.h"
#include "Popover.h"
#include "Services/EnvironmentStore.h"
#include "Services/PortScanner.h"
#include "Services/ProcessMonitor.h"
#include "Services/TunnelManager.h"
#include "Views/ContentView.h"
#include "Views/Helpers/Symbol.h"
#include "Views/MainPopoverSizing.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QMenu>
#include <QPalette>
#include <QSystemTrayIcon>

#include <cmath>

namespace {
AppDelegate *sharedDelegate = nullptr;
constexpr qint64 toggleGuardNanoseconds = 10'000'000;
} // namespace

AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent)
    , m_popover(new Popover)
    , m_environmentStore(new EnvironmentStore(this))
    , m_portScanner(new PortScanner(this))
    , m_tunnelManager(new TunnelManager(this)) {}

AppDelegate::~AppDelegate() {
    if (sharedDelegate == this)
        sharedDelegate = nullptr;
    delete m_menu;
    delete m_popover;
}

AppDelegate *AppDelegate::shared() {
    return sharedDelegate;
}

void AppDelegate::applicationDidFinishLaunching() {
    sharedDelegate = this;
    OpenFilesLimit::raise();
    m_processMonitor = new ProcessMonitor(m_environmentStore, m_tunnelManager, this);
    configurePopover();
    configureMenuBarButton();
    configureDidCloseNotification();
    configureRightClickMenu();
    if (m_popover->mode() == Popover::Mode::Window)
        showPopover();
}

void AppDelegate::configurePopover() {
    const bool hasTray = QSystemTrayIcon::isSystemTrayAvailable();
    m_popover->setMode(hasTray ? Popover::Mode::Popup : Popover::Mode::Window);
    m_contentView = new ContentView(m_environmentStore, m_portScanner, m_tunnelManager);
    m_popover->setContentWidget(m_contentView);
    const int environments = int(m_environmentStore->environments().size());
    m_popover->setContentSize(
        QSizeF(MainPopoverSizing::popoverWidth,
               MainPopoverSizing::environmentsTabHeight(environments, environments, environments)));
    // A user closing the window of a desktop without a tray has no other way to reach the application.
    connect(m_popover, &Popover::windowCloseRequested, this, &AppDelegate::quitApp);
}

void AppDelegate::configureMenuBarButton() {
    m_statusBarItem = new QSystemTrayIcon(this);
    // Drawn in the desktop's own text colour, so it reads on light and dark panels.
    m_statusBarItem->setIcon(
        Symbol::icon(QStringLiteral("terminal.fill"), QApplication::palette().color(QPalette::WindowText)));
    m_statusBarItem->setToolTip(QStringLiteral("Tolvin"));
    connect(m_statusBarItem, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    togglePopover();
            });
    m_statusBarItem->show();
}

void AppDelegate::configureDidCloseNotification() {
    connect(m_popover, &Popover::didClose, this, [this] {
        m_didCloseEvent.emplace();
        m_didCloseEvent->start();
    });
}

void AppDelegate::configureRightClickMenu() {
    m_menu = new QMenu;
    // The popover closes before the menu shows; the menu is built anew each time.
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        m_popover->performClose();
        rebuildMenu();
    });
    rebuildMenu();
    m_statusBarItem->setContextMenu(m_menu);
}

void AppDelegate::rebuildMenu() {
    m_menu->clear();
    m_menu->addAction(QStringLiteral("Settings"), this, &AppDelegate::openSettings);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Quit Tolvin"), this, &AppDelegate::quitApp);
}

void AppDelegate::showPopover() {
    QRect anchor = m_statusBarItem ? m_statusBarItem->geometry() : QRect();
    if (!anchor.isValid() || anchor.isEmpty())
        anchor = QRect(QCursor::pos(), QSize(1, 1));
    m_popover->showRelativeTo(anchor);
}

void AppDelegate::togglePopover() {
    if (!m_statusBarItem)
        return;
    const bool closedLongAgo = !m_didCloseEvent || m_didCloseEvent->nsecsElapsed() >= toggleGuardNanoseconds;
    if (!m_popover->isShown() && closedLongAgo) {
        showPopover();
        return;
    }
    m_didCloseEvent.reset();
    m_popover->performClose();
}

void AppDelegate::openSettings() {
    NotificationCenter::defaultCenter()->post(NotificationName::openSettingsRequest);
    if (m_statusBarItem)
        showPopover();
}

void AppDelegate::quitApp() {
    m_tunnelManager->stopAllTunnels();
    QCoreApplication::quit();
}

void AppDelegate::animatePopoverHeight(qreal height, bool immediate, std::optional<qreal> duration) {
    Q_UNUSED(duration)
    const QSizeF current = m_popover->contentSize();
    const qreal target = std::isnan(height) ? 200.0 : qBound(200.0, height, 1000.0);
    if (std::abs(target - current.height()) <= 1.0)
        return;
    const QSizeF size(current.width(), target);
    if (immediate && target > current.height()) {
        m_popover->setContentSize(size);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, size] { m_popover->setContentSize(size); }, Qt::QueuedConnection);
}

namespace {

AppDelegate::PanelFactory &panelFactory() {
    static AppDelegate::PanelFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<QFileDialog> AppDelegate::makePanel() {
    return panelFactory() ? panelFactory()() : std::make_unique<QFileDialog>();
}

void AppDelegate::setPanelFactory(PanelFactory factory) {
    panelFactory() = std::move(factory);
}

void AppDelegate::runModalPanel(QFileDialog *panel, const std::function<void(QFileDialog *)> &configure,
                                const std::function<void(int)> &completion) {
    if (!m_statusBarItem)
        return;
    m_popover->setBehavior(Popover::Behavior::ApplicationDefined);
    m_popover->orderOut();
    configure(panel);
    const int response = panel->exec();
    completion(response);
    m_popover->orderFront();
    QMetaObject::invokeMethod(
        this, [this] { m_popover->setBehavior(Popover::Behavior::Transient); }, Qt::QueuedConnection);
}
