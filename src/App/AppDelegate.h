#pragma once

#include "TrayActivation.h"
#include "Views/Helpers/PopoverHost.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ContentView;
class DesktopColorScheme;
class DropIndicatorPanel;
class EnvironmentStore;
class GlobalClickMonitor;
class PanelColorScheme;
class Popover;
class PortScanner;
class ProcessMonitor;
class QFileDialog;
class QMenu;
class QSystemTrayIcon;
class TrayHostWatcher;
class QUrl;
class SystemDragMonitor;
class TunnelManager;
class WorkspaceSwitchMonitor;
struct DragPasteboard;

// The application: owns the store, the port scanner, the popover and the tray icon for the whole run,
// starts them up in order, and serves the screens with the popover's height and modal file panels.
class AppDelegate : public QObject, public PopoverHost {
    Q_OBJECT

public:
    // Creates the popover, then the store (which loads the data files), the port scanner and the tunnel
    // manager.
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // The running delegate; set by applicationDidFinishLaunching(), which also makes it the screens'
    // popover host.
    static AppDelegate *shared();
    // For the screens: a new file panel, as makePanel() gives.
    std::unique_ptr<QFileDialog> newPanel() const override;

    Popover *popover() const { return m_popover; }
    // The tray icon; absent until start-up has finished and a tray is there.
    QSystemTrayIcon *statusBarItem() const { return m_statusBarItem; }
    EnvironmentStore *environmentStore() const { return m_environmentStore; }
    PortScanner *portScanner() const { return m_portScanner; }
    TunnelManager *tunnelManager() const { return m_tunnelManager; }

    // Start-up: the shared instance, the open-files limit, the process monitor, the menus' dark palette,
    // the windows' icon, the popover and its content, the tray icon and its menu, the watch for folder
    // drags. On a display without a tray yet, nothing shows until one appears; only when none has appeared
    // after trayHostWait() does the popover open as a window, which it stops being when a tray appears.
    // Without a display the popover opens as a window at once when there is no tray.
    void applicationDidFinishLaunching();

    // How long start-up waits for a tray before the popover opens as a window; 10 s unless changed. A
    // change while start-up waits starts the wait again with the new length.
    std::chrono::milliseconds trayHostWait() const { return m_trayHostWait; }
    void setTrayHostWait(std::chrono::milliseconds wait);

    // Sets the popover's height, clamped to 200...1000; changes of 1 or less are ignored. A growth asked
    // for as immediate applies at once, anything else on the next turn of the event loop. duration has
    // no effect: the height is never animated.
    void animatePopoverHeight(qreal height, bool immediate,
                              std::optional<qreal> duration = std::nullopt) override;

    // Runs a file panel modally (the desktop's chooser, see FilePanel::runModal) while the popover stays
    // open with its window hidden; the popover does not close on outside clicks until one event-loop turn
    // after the panel. While it runs, what would show the popover (the icon, the menu, a drop) or another
    // panel brings the panel to the front instead. Does nothing while the popover has nowhere to show (no
    // tray icon and no window yet) or another panel runs. configure sets the panel up; completion gets its
    // response (QDialog::Accepted or Rejected) and the path chosen.
    void runModalPanel(QFileDialog *panel, const std::function<void(QFileDialog *)> &configure,
                       const std::function<void(int, const QString &)> &completion) override;

    // A new file panel for runModalPanel(): it carries what the desktop's chooser is asked for, and shows
    // itself only where no portal answers. Tests put in panels that answer without showing; an empty
    // factory restores the standard file dialog.
    using PanelFactory = std::function<std::unique_ptr<QFileDialog>()>;
    static std::unique_ptr<QFileDialog> makePanel();
    static void setPanelFactory(PanelFactory factory);

    // The tray icon's left click: opens or closes the popover, whenever it comes; leaves it closed where
    // the click is the press that closed it (see TrayActivation).
    void togglePopover();
    // The right-click menu's "Settings": the settings screen, in the popover shown.
    void openSettings();
    // The menu's "Open Tolvin", where the tray host shows the menu on a click: the list screen, in the
    // popover shown.
    void openList();
    // The right-click menu's "Quit Tolvin": stops every tunnel, then quits. Environment processes keep
    // running.
    void quitApp();

    // The tray icon's menu: "Settings", separator, "Quit Tolvin"; led by "Open Tolvin" where the tray
    // host shows the menu on a click (and activates the icon only on a double click).
    QMenu *rightClickMenu() const { return m_menu; }

    // The watcher of drags on the desktop made at start-up. Tests put in a fake; an empty factory
    // restores the desktop's own (SystemDragMonitor::create()).
    using DragMonitorFactory = std::function<std::unique_ptr<SystemDragMonitor>()>;
    static void setDragMonitorFactory(DragMonitorFactory factory);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void configurePopover();
    void configureMenuBarButton();
    void configureDidCloseNotification();
    void configureRightClickMenu();
    void showPopover();
    // While a panel runs, it comes to the front in place of the popover: true when it did.
    bool bringPanelToFront();
    // The watch for clicks on other applications' windows that close the popover, while it is shown.
    void addClickMonitor();
    void removeClickMonitor();
    // A press elsewhere closes the popover. One that did while the tray has not told where its icon is may
    // have been on the icon.
    void closeForPressElsewhere(Qt::MouseButton button);

    // Where the tray icon is: the tray tells (invalid where it does not), or it is where the pointer was
    // when the icon was last clicked or its menu asked for; iconArea() is the icon's reach around that.
    QRect trayIconGeometry() const;
    void rememberIconPlace();
    // An embedded icon pops its menu up where it was clicked, over the icon and the panel: the menu goes
    // under the icon instead (over it where the icon is at the screen's foot).
    void placeMenuAtIcon();
    QRect iconArea() const;
    // The menu is built once, before a tray host reads it: "Open Tolvin" goes in as soon as the host is
    // known to need it.
    void addOpenItemToMenu();

    // Finding a tray that comes after the application, and the window meanwhile.
    void waitForTrayHost();
    void trayHostAppeared();
    void showWithoutTray();
    void showStatusItem();
    void updateStatusItemImage();
    // Whether the popover has a place to show: under the tray icon, or as the window of a desktop without
    // a tray.
    bool hasStatusButton() const;

    // Folder drops: the bubble shown while a folder is dragged anywhere, the drop view over an icon of
    // ours, and what a dropped folder opens.
    void configureSystemDragMonitoring();
    void systemDragMoved();
    void systemMouseUp();
    static bool pasteboardContainsFolder(const DragPasteboard &pasteboard);
    DropIndicatorPanel *dropIndicatorPanel();
    QRect dropIndicatorAnchor() const;
    void installMenuBarDropView();
    void folderDropped(const QUrl &url);
    void handleDroppedFolder(const QUrl &url);

    TrayActivation m_trayActivation;
    Popover *m_popover;
    EnvironmentStore *m_environmentStore;
    PortScanner *m_portScanner;
    TunnelManager *m_tunnelManager;
    ProcessMonitor *m_processMonitor = nullptr;
    ContentView *m_contentView = nullptr;
    QSystemTrayIcon *m_statusBarItem = nullptr;
    QMenu *m_menu = nullptr;
    bool m_trayHostTurnsClickIntoMenu = false;
    std::optional<QPoint> m_iconPoint;
    TrayHostWatcher *m_trayHostWatcher = nullptr;
    DesktopColorScheme *m_colorScheme = nullptr;
    PanelColorScheme *m_panelScheme = nullptr;
    QTimer m_trayHostTimeout;
    std::chrono::milliseconds m_trayHostWait = std::chrono::seconds(10);
    std::unique_ptr<GlobalClickMonitor> m_globalClickMonitor; // null where the desktop tells of none
    QMetaObject::Connection m_clickMonitorConnection;
    std::unique_ptr<WorkspaceSwitchMonitor> m_workspaceSwitchMonitor; // null where the desktop tells of none
    std::unique_ptr<SystemDragMonitor> m_dragMonitor;
    qint64 m_lastDragPasteboardChangeCount = 0;
    bool m_isSystemDragActive = false;
    std::unique_ptr<DropIndicatorPanel> m_dropIndicatorPanel;
    bool m_panelRuns = false;
};
