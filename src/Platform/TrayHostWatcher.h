#pragma once

#include "SystemTraySelection.h"

#include <QDBusServiceWatcher>
#include <QObject>

class QDBusPendingCallWatcher;

// Looks for a host of tray icons: a StatusNotifierItem host on the session bus (the watcher's bus name,
// with a host registered to it) or an X11 system tray (the owner of the screen's tray selection), and
// reports when the first one appears, also long after start-up (a panel started after the application).
class TrayHostWatcher : public QObject {
    Q_OBJECT

public:
    explicit TrayHostWatcher(QObject *parent = nullptr);

    // Whether the session has a display on which a tray can exist (X11 or Wayland). Without one, nothing
    // is watched.
    static bool sessionHasDisplay();

    // Starts watching. An X11 tray already there is known when this returns; a StatusNotifierItem host
    // once the bus has answered.
    void start();

    bool isHostPresent() const { return m_statusNotifierHost || m_systemTray.hasOwner(); }

    // Whether the host shows the icon's menu on a single click and activates the icon only on a double
    // click, as GNOME Shell's host does. Known once hostAppeared() has come.
    bool hostTurnsClickIntoMenu() const { return m_hostTurnsClickIntoMenu; }

Q_SIGNALS:
    // A host is there where there was none.
    void hostAppeared();

private Q_SLOTS:
    void askWatcherForHost();

private:
    void setStatusNotifierHost(bool present);
    void systemTrayChanged(bool hasOwner);

    QDBusServiceWatcher m_busNameWatcher;
    SystemTraySelection m_systemTray;
    bool m_statusNotifierHost = false;
    bool m_hostTurnsClickIntoMenu = false;
    bool m_started = false;
};
