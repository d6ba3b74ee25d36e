#pragma once

#include "SystemTraySelection.h"

#include <QObject>
#include <QStringList>

// Looks for a host of tray icons and reports when the first one appears, also long after start-up (a
// panel started after the application). A StatusNotifierItem host on the session bus comes first: the
// watcher's bus name, a host registered with it, and that host's own bus name with an owner (a watcher
// outlives a panel that quit or crashed, and may still say a host is registered). Only where the bus has
// answered that there is none does an X11 system tray (the owner of the screen's tray selection) count:
// Qt gives the icon to the StatusNotifierItem host whenever the watcher says there is one.
class TrayHostWatcher : public QObject {
    Q_OBJECT

public:
    explicit TrayHostWatcher(QObject *parent = nullptr);

    // Whether the session has a display on which a tray can exist (X11 or Wayland). Without one, nothing
    // is watched.
    static bool sessionHasDisplay();

    // Starts watching. Without a session bus an X11 tray already there is known when this returns;
    // otherwise a host is known once the bus has answered.
    void start();

    bool isHostPresent() const;

    // Whether the host shows the icon's menu on a single click and activates the icon only on a double
    // click, as GNOME Shell's host does. Known once hostAppeared() has come.
    bool hostTurnsClickIntoMenu() const { return m_hostTurnsClickIntoMenu; }

Q_SIGNALS:
    // A host is there where there was none.
    void hostAppeared();

private Q_SLOTS:
    void askBusForHost();
    void busNameOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner);

private:
    void askWatcherForHost(const QStringList &busNames, int question);
    void setStatusNotifierHost(bool present, bool turnsClickIntoMenu);
    void reportIfAppeared();

    SystemTraySelection m_systemTray;
    bool m_busAnswered = false;
    bool m_statusNotifierHost = false;
    bool m_hostTurnsClickIntoMenu = false;
    bool m_reportedPresent = false;
    bool m_started = false;
    // Only the answer to the latest question counts: the bus may change while one is under way.
    int m_question = 0;
};
