#include "AppDelegate.h"

#include "DropIndicatorPanel.h"
#include "Extensions/CreateFromFolderPayload.h"
#include "Extensions/FolderRule.h"
#include "Extensions/NotificationCenter.h"
#include "MenuBarDropView.h"
#include "Platform/DesktopColorScheme.h"
#include "Platform/GlobalClickMonitor.h"
#include "Platform/OpenFilesLimit.h"
#include "Platform/OpenGLDriverGuard.h"
#include "Platform/PanelColorScheme.h"
#include "Platform/SystemDragMonitor.h"
#include "Platform/TrayHostWatcher.h"
#include "Platform/WindowSystem.h"
#include "Platform/WorkspaceSwitchMonitor.h"
#include "Popover.h"
#include "Services/EnvironmentStore.h"
#include "Services/PortScanner.h"
#include "Services/ProcessMonitor.h"
#include "Services/TunnelManager.h"
#include "Views/ContentView.h"
#include "Views/Helpers/Colors.h"
#include "Views/Helpers/FilePanel.h"
#include "Views/Helpers/Menus.h"
#include "Views/Helpers/TrayIconImage.h"
#include "Views/MainPopoverSizing.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>

#include <cmath>

namespace {
AppDelegate *sharedDelegate = nullptr;
// Where the tray does not tell where the icon is, a press this close to where it was clicked counts as
// one on the icon: half a panel icon's width either way.
constexpr int iconReach = 16;

// Where the tray embeds a window of ours for the icon, Qt names that window "QSystemTrayIconSys".
bool isTrayIconWindow(const QWidget *widget) {
    return widget->isWindow() && widget->objectName() == QLatin1String("QSystemTrayIconSys");
}
} // namespace

AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent)
    , m_popover(new Popover)
    , m_environmentStore(new EnvironmentStore(this))
    , m_portScanner(new PortScanner(this))
    , m_tunnelManager(new TunnelManager(this)) {}

AppDelegate::~AppDelegate() {
    // Before the popover and its screens go: they must not reach a host half gone.
    if (sharedDelegate == this) {
        sharedDelegate = nullptr;
        setCurrent(nullptr);
    }
    delete m_menu;
    delete m_popover;
}

AppDelegate *AppDelegate::shared() {
    return sharedDelegate;
}

std::unique_ptr<QFileDialog> AppDelegate::newPanel() const {
    return makePanel();
}

void AppDelegate::applicationDidFinishLaunching() {
    sharedDelegate = this;
    setCurrent(this);
    OpenFilesLimit::raise();
    OpenGLDriverGuard::install();
    // A platform theme's native file dialog would run another toolkit (and its GL driver) in this process;
    // where the portal does not answer, Qt's own dialog shows.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    m_processMonitor = new ProcessMonitor(m_environmentStore, m_tunnelManager, this);
    Menus::useDarkPalette();
    // What the window without a tray and the file panels show in title bars and task lists: the image
    // that reads on light and dark alike.
    QApplication::setWindowIcon(TrayIconImage::icon(TrayIconImage::Scheme::Unknown));
    Colors::useDarkToolTips();
    configurePopover();
    configureMenuBarButton();
    configureDidCloseNotification();
    configureRightClickMenu();
    configureSystemDragMonitoring();
    if (m_popover->mode() == Popover::Mode::Window)
        showPopover();
}

void AppDelegate::configurePopover() {
    m_contentView = new ContentView(m_environmentStore, m_portScanner, m_tunnelManager);
    m_popover->setContentWidget(m_contentView);
    const int environments = int(m_environmentStore->environments().size());
    m_popover->setContentSize(
        QSizeF(MainPopoverSizing::popoverWidth,
               MainPopoverSizing::environmentsTabHeight(environments, environments, environments)));
    m_globalClickMonitor = GlobalClickMonitor::create();
    // Before any closing handler: a press is seen before it closes the popover.
    if (m_globalClickMonitor)
        connect(
            m_globalClickMonitor.get(), &GlobalClickMonitor::mouseDown, this,
            [this](const QPoint &position) { m_trayActivation.pressSeen(iconArea().contains(position)); });
    // Another workspace: the user went elsewhere, also where the window manager leaves the keyboard.
    m_workspaceSwitchMonitor = WorkspaceSwitchMonitor::create();
    if (m_workspaceSwitchMonitor)
        connect(m_workspaceSwitchMonitor.get(), &WorkspaceSwitchMonitor::switched, this, [this] {
            if (m_popover->mode() == Popover::Mode::Popup &&
                m_popover->behavior() == Popover::Behavior::Transient)
                m_popover->closeForWorkspaceSwitch();
        });
    // A user closing the window of a desktop without a tray has no other way to reach the application.
    connect(m_popover, &Popover::windowCloseRequested, this, &AppDelegate::quitApp);
}

void AppDelegate::configureMenuBarButton() {
    if (!TrayHostWatcher::sessionHasDisplay()) {
        m_popover->setMode(QSystemTrayIcon::isSystemTrayAvailable() ? Popover::Mode::Popup
                                                                    : Popover::Mode::Window);
        showStatusItem();
        return;
    }
    m_colorScheme = new DesktopColorScheme(this);
    connect(m_colorScheme, &DesktopColorScheme::schemeChanged, this, &AppDelegate::updateStatusItemImage);
    m_colorScheme->start();
    m_panelScheme = new PanelColorScheme(this);
    connect(m_panelScheme, &PanelColorScheme::schemeChanged, this, &AppDelegate::updateStatusItemImage);
    m_panelScheme->start();
    waitForTrayHost();
}

void AppDelegate::waitForTrayHost() {
    // Qt settles on a kind of tray icon the first time one is made or asked about, for the whole run: the
    // icon is therefore made only once a tray is there.
    m_trayHostWatcher = new TrayHostWatcher(this);
    connect(m_trayHostWatcher, &TrayHostWatcher::hostAppeared, this, &AppDelegate::trayHostAppeared);
    m_trayHostWatcher->start();
    if (m_trayHostWatcher->isHostPresent()) {
        trayHostAppeared();
        return;
    }
    m_trayHostTimeout.setSingleShot(true);
    m_trayHostTimeout.setInterval(m_trayHostWait);
    connect(&m_trayHostTimeout, &QTimer::timeout, this, &AppDelegate::showWithoutTray);
    m_trayHostTimeout.start();
}

void AppDelegate::setTrayHostWait(std::chrono::milliseconds wait) {
    m_trayHostWait = wait;
    if (m_trayHostTimeout.isActive())
        m_trayHostTimeout.start(wait);
}

void AppDelegate::trayHostAppeared() {
    if (m_statusBarItem)
        return;
    m_trayHostTimeout.stop();
    m_trayHostTurnsClickIntoMenu = m_trayHostWatcher->hostTurnsClickIntoMenu();
    addOpenItemToMenu();
    m_trayHostWatcher->deleteLater();
    m_trayHostWatcher = nullptr;
    if (m_popover->mode() == Popover::Mode::Window) {
        m_popover->performClose();
        m_popover->setMode(Popover::Mode::Popup);
    }
    showStatusItem();
}

void AppDelegate::showWithoutTray() {
    m_popover->setMode(Popover::Mode::Window);
    showPopover();
}

void AppDelegate::showStatusItem() {
    m_statusBarItem = new QSystemTrayIcon(this);
    updateStatusItemImage();
    m_statusBarItem->setToolTip(QStringLiteral("Tolvin"));
    // Before the click is acted on.
    connect(m_statusBarItem, &QSystemTrayIcon::activated, this, &AppDelegate::rememberIconPlace);
    // Every click toggles: the second of two quick ones comes as a double click (for an embedded icon, also
    // when a click on another window came between them).
    connect(m_statusBarItem, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    togglePopover();
            });
    if (m_menu)
        m_statusBarItem->setContextMenu(m_menu);
    // An embedding tray gets a new window of the icon each time a tray host starts (the one of a host
    // that went away is gone, and our drop view with it): every one gets the drop view when it shows.
    qApp->installEventFilter(this);
    m_statusBarItem->show();
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_menu && event->type() == QEvent::Show)
        placeMenuAtIcon();
    if (event->type() == QEvent::Show && watched->isWidgetType() &&
        isTrayIconWindow(static_cast<QWidget *>(watched)))
        QMetaObject::invokeMethod(this, &AppDelegate::installMenuBarDropView, Qt::QueuedConnection);
    return false;
}

void AppDelegate::updateStatusItemImage() {
    if (!m_statusBarItem)
        return;
    // The panel's own colours where the desktop tells them, before the applications' scheme.
    TrayIconImage::Scheme scheme = m_panelScheme ? m_panelScheme->scheme() : TrayIconImage::Scheme::Unknown;
    if (scheme == TrayIconImage::Scheme::Unknown && m_colorScheme)
        scheme = m_colorScheme->scheme();
    if (scheme == TrayIconImage::Scheme::Unknown)
        scheme = TrayIconImage::schemeOfPalette();
    m_statusBarItem->setIcon(TrayIconImage::icon(scheme));
}

bool AppDelegate::hasStatusButton() const {
    return m_statusBarItem || m_popover->mode() == Popover::Mode::Window;
}

void AppDelegate::configureDidCloseNotification() {
    connect(m_popover, &Popover::didClose, this, [this] {
        m_trayActivation.popoverClosed(m_popover->mayHaveClosedForTheIconsPress());
        removeClickMonitor();
    });
    // The program an action opened comes to the front, as if it had been clicked.
    connect(NotificationCenter::defaultCenter(), &NotificationCenter::posted, this,
            [this](const QString &name) {
                if (name == NotificationName::outsideApplicationOpened &&
                    m_popover->mode() == Popover::Mode::Popup)
                    m_popover->performClose();
            });
}

void AppDelegate::addClickMonitor() {
    // The window shown without a tray is an ordinary window: only its own close hides it.
    if (!m_globalClickMonitor || m_popover->mode() != Popover::Mode::Popup)
        return;
    m_clickMonitorConnection = connect(m_globalClickMonitor.get(), &GlobalClickMonitor::mouseDown, this,
                                       [this](const QPoint &position, Qt::MouseButton button) {
                                           if (!m_popover->isShown() ||
                                               m_popover->behavior() == Popover::Behavior::ApplicationDefined)
                                               return;
                                           // A left click on the icon of a tray that draws it itself: the
                                           // tray tells of it next, and that closes the popover; closed by
                                           // the press, the tray's word would open it again.
                                           if (button == Qt::LeftButton && iconArea().contains(position))
                                               return;
                                           closeForPressElsewhere(button);
                                       });
}

void AppDelegate::closeForPressElsewhere(Qt::MouseButton button) {
    // Where no click has told yet where the icon is, a left press anywhere may be on it.
    m_popover->closeForClickElsewhere(button == Qt::LeftButton && !iconArea().isValid());
}

void AppDelegate::removeClickMonitor() {
    // Disconnected, not destroyed: the close it causes runs inside its signal.
    disconnect(m_clickMonitorConnection);
}

void AppDelegate::configureRightClickMenu() {
    m_menu = new QMenu;
    // The popover closes before the menu shows. The menu is built once: a tray that shows it over D-Bus
    // asks for it just before showing it, and some show nothing when its items change at that moment.
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        // While a panel runs the popover stays, hidden, for the panel's answer.
        const bool closes = !m_panelRuns && m_popover->isShown();
        if (closes)
            m_popover->performClose();
        m_trayActivation.menuAsked(closes, m_trayHostTurnsClickIntoMenu);
    });
    connect(m_menu, &QMenu::aboutToShow, this, &AppDelegate::rememberIconPlace);
    m_menu->addAction(QStringLiteral("Settings"), this, &AppDelegate::openSettings);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Quit Tolvin"), this, &AppDelegate::quitApp);
    m_menu->installEventFilter(this);
    addOpenItemToMenu();
    if (m_statusBarItem)
        m_statusBarItem->setContextMenu(m_menu);
}

void AppDelegate::addOpenItemToMenu() {
    if (!m_menu || !m_trayHostTurnsClickIntoMenu)
        return;
    auto *open = new QAction(QStringLiteral("Open Tolvin"), m_menu);
    connect(open, &QAction::triggered, this, &AppDelegate::openList);
    m_menu->insertAction(m_menu->actions().constFirst(), open);
}

void AppDelegate::showPopover() {
    const QRect geometry = trayIconGeometry();
    m_popover->showRelativeTo(geometry.isValid() ? geometry
                                                 : QRect(m_iconPoint.value_or(QCursor::pos()), QSize(1, 1)));
    m_trayActivation.popoverShown();
    removeClickMonitor();
    addClickMonitor();
}

QRect AppDelegate::trayIconGeometry() const {
    const QRect geometry = m_statusBarItem ? m_statusBarItem->geometry() : QRect();
    return geometry.isEmpty() ? QRect() : geometry;
}

void AppDelegate::rememberIconPlace() {
    // A tray that shows the menu itself asks for it while the pointer is still on the icon; by the time an
    // item is chosen, the pointer is on the menu.
    if (m_statusBarItem && !trayIconGeometry().isValid())
        m_iconPoint = QCursor::pos();
}

void AppDelegate::placeMenuAtIcon() {
    const QRect icon = trayIconGeometry();
    if (!icon.isValid() || !m_menu->geometry().intersects(icon))
        return;
    const QScreen *screen = QGuiApplication::screenAt(icon.center());
    if (screen)
        m_menu->move(Popover::placement(icon, m_menu->size(), screen->availableGeometry()));
}

QRect AppDelegate::iconArea() const {
    const QRect geometry = trayIconGeometry();
    if (geometry.isValid() || !m_iconPoint)
        return geometry;
    return QRect(*m_iconPoint - QPoint(iconReach, iconReach), QSize(2 * iconReach, 2 * iconReach));
}

bool AppDelegate::bringPanelToFront() {
    if (!m_panelRuns)
        return false;
    FilePanel::bringToFront();
    return true;
}

void AppDelegate::togglePopover() {
    if (!hasStatusButton() || bringPanelToFront())
        return;
    switch (m_trayActivation.activated(m_popover->isShown())) {
    case TrayActivation::Action::Open:
        showPopover();
        break;
    case TrayActivation::Action::Close:
        m_popover->performClose();
        break;
    case TrayActivation::Action::None:
        break;
    }
}

void AppDelegate::openSettings() {
    if (bringPanelToFront())
        return;
    NotificationCenter::defaultCenter()->post(NotificationName::openSettingsRequest);
    if (hasStatusButton())
        showPopover();
}

void AppDelegate::openList() {
    if (bringPanelToFront())
        return;
    NotificationCenter::defaultCenter()->post(NotificationName::openListRequest);
    if (hasStatusButton())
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
                                const std::function<void(int, const QString &)> &completion) {
    if (!hasStatusButton() || bringPanelToFront())
        return;
    m_panelRuns = true;
    m_popover->setBehavior(Popover::Behavior::ApplicationDefined);
    m_popover->orderOut();
    configure(panel);
    const FilePanel::Choice choice =
        FilePanel::runModal(panel, WindowSystem::portalWindowName(m_popover->windowHandle()));
    m_panelRuns = false;
    completion(choice.response, choice.path);
    m_popover->orderFront();
    QMetaObject::invokeMethod(
        this, [this] { m_popover->setBehavior(Popover::Behavior::Transient); }, Qt::QueuedConnection);
}

namespace {

AppDelegate::DragMonitorFactory &dragMonitorFactory() {
    static AppDelegate::DragMonitorFactory factory;
    return factory;
}

} // namespace

void AppDelegate::setDragMonitorFactory(DragMonitorFactory factory) {
    dragMonitorFactory() = std::move(factory);
}

void AppDelegate::configureSystemDragMonitoring() {
    m_dragMonitor = dragMonitorFactory() ? dragMonitorFactory()() : SystemDragMonitor::create();
    m_lastDragPasteboardChangeCount = m_dragMonitor->changeCount();
    connect(m_dragMonitor.get(), &SystemDragMonitor::mouseDragged, this, &AppDelegate::systemDragMoved);
    connect(m_dragMonitor.get(), &SystemDragMonitor::mouseUp, this, &AppDelegate::systemMouseUp);
}

void AppDelegate::systemDragMoved() {
    if (m_isSystemDragActive)
        return;
    const qint64 count = m_dragMonitor->changeCount();
    if (count == m_lastDragPasteboardChangeCount)
        return;
    // Remembered also for a drag without a folder, so that each drag's content is tested once.
    m_lastDragPasteboardChangeCount = count;
    if (!pasteboardContainsFolder(m_dragMonitor->pasteboard()))
        return;
    m_isSystemDragActive = true;
    // A window shown while the popover is open would take the keyboard from it.
    if (!hasStatusButton() || (m_popover->mode() == Popover::Mode::Popup && m_popover->isShown()))
        return;
    dropIndicatorPanel()->showBelow(dropIndicatorAnchor());
}

void AppDelegate::systemMouseUp() {
    if (!m_isSystemDragActive)
        return;
    m_isSystemDragActive = false;
    dropIndicatorPanel()->orderOut();
}

bool AppDelegate::pasteboardContainsFolder(const DragPasteboard &pasteboard) {
    // A source that does not tell a bystander its URLs is taken at its word that it offers some; the drop
    // views test the folder again when the data is handed over.
    if (!pasteboard.urls)
        return pasteboard.offersUriList;
    return FolderRule::folderURL(*pasteboard.urls).has_value();
}

DropIndicatorPanel *AppDelegate::dropIndicatorPanel() {
    if (!m_dropIndicatorPanel) {
        m_dropIndicatorPanel = std::make_unique<DropIndicatorPanel>();
        m_dropIndicatorPanel->onFolderDropped = [this](const QUrl &url) { folderDropped(url); };
    }
    return m_dropIndicatorPanel.get();
}

QRect AppDelegate::dropIndicatorAnchor() const {
    const QRect icon = trayIconGeometry();
    if (icon.isValid())
        return icon;
    // Trays that draw the icon themselves do not tell where it is.
    if (m_popover->anchor().isValid())
        return m_popover->anchor();
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect area = screen->availableGeometry();
    return QRect(area.right() + 1 - DropIndicatorPanel::width / 2, area.top() - 1, 0, 0);
}

void AppDelegate::installMenuBarDropView() {
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (isTrayIconWindow(widget) &&
            !widget->findChild<MenuBarDropView *>(QString(), Qt::FindDirectChildrenOnly)) {
            auto *view = new MenuBarDropView(widget);
            view->onFolderDropped = [this](const QUrl &url) { folderDropped(url); };
        }
    }
}

void AppDelegate::folderDropped(const QUrl &url) {
    dropIndicatorPanel()->orderOut();
    handleDroppedFolder(url);
}

void AppDelegate::handleDroppedFolder(const QUrl &url) {
    if (bringPanelToFront())
        return;
    if (!m_popover->isShown() && hasStatusButton())
        showPopover();
    QMetaObject::invokeMethod(
        this,
        [url] {
            NotificationCenter::defaultCenter()->post(NotificationName::createEnvironmentFromFolder,
                                                      QVariant::fromValue(CreateFromFolderPayload{url}));
        },
        Qt::QueuedConnection);
}
