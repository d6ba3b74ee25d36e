#pragma once

#include "Services/ListenerLookup.h"

#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <functional>
#include <optional>

class EnvironmentStore;
class TunnelManager;

// Keeps the environments' run states true to the machine: checks every environment at once when
// created, then again after a pause, one check at a time. A running environment whose process has gone
// is adopted by whatever now listens on its port, or else has its tunnel stopped and is marked stopped; a
// stopped environment on whose port something listens is adopted. The GUI thread never waits for lsof:
// the ports of a check are looked up in one run on the thread pool, and the answer is applied to the
// environments that are still as they were when the check began. The store and the tunnel manager are
// not owned and may go away first.
class ProcessMonitor : public QObject {
    Q_OBJECT

public:
    struct Intervals {
        std::chrono::milliseconds active{3000}; // after a check that saw a running or adopted environment
        std::chrono::milliseconds idle{10000};  // after any other check
    };

    // Looks up the listeners of the ports; called on a pool thread.
    using Lookup = std::function<ListenerLookup::Listeners(const QList<qint64> &ports)>;

    // An environment whose fate waits for the look-up of its port.
    struct Candidate {
        QUuid id;
        qint64 port = 0;
        std::optional<qint32> lostPid; // running with this process (0: none) that has gone; nothing: stopped
    };

    // The part of a check done before the look-up.
    struct Check {
        bool active = false;
        QList<Candidate> candidates;
    };

    ProcessMonitor(EnvironmentStore *store, TunnelManager *tunnelManager, QObject *parent = nullptr);
    ProcessMonitor(EnvironmentStore *store, TunnelManager *tunnelManager, Intervals intervals,
                   QObject *parent = nullptr);

    // Replaces the lsof look-up (tests give a lister that hangs).
    void setLookup(Lookup lookup);

    // Starts one check of every environment unless one is under way; checkFinished() follows. The monitor
    // runs it by itself.
    void checkEnvironments();

    // The two halves of a check, both on the GUI thread, public so that their cost can be measured. The
    // first deals with everything a signal test decides and gives the ports to look up; the second applies
    // the listeners found and gives whether the check saw activity.
    Check beginCheck();
    bool finishCheck(const Check &check, const ListenerLookup::Listeners &listeners);

Q_SIGNALS:
    // One check is over; active: it saw a running or adopted environment.
    void checkFinished(bool active);

private:
    void finish(const Check &check, const ListenerLookup::Listeners &listeners);

    QPointer<EnvironmentStore> m_store;
    QPointer<TunnelManager> m_tunnelManager;
    Intervals m_intervals;
    QTimer m_timer;
    Lookup m_lookup;
    std::optional<Check> m_pending; // the check whose look-up is under way
    QFutureWatcher<ListenerLookup::Listeners> m_lookupWatcher;
};
