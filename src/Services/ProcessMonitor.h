#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

class EnvironmentStore;
class TunnelManager;

// Keeps the environments' run states true to the machine: checks every environment at once when
// created, then again after a pause, on the GUI thread, one check at a time. A running environment
// whose process has gone is adopted by whatever now listens on its port, or else has its tunnel
// stopped and is marked stopped; a stopped environment on whose port something listens is adopted.
// The store and the tunnel manager are not owned and may go away first.
class ProcessMonitor : public QObject {
    Q_OBJECT

public:
    struct Intervals {
        std::chrono::milliseconds active{3000}; // after a check that saw a running or adopted environment
        std::chrono::milliseconds idle{10000};  // after any other check
    };

    ProcessMonitor(EnvironmentStore *store, TunnelManager *tunnelManager, QObject *parent = nullptr);
    ProcessMonitor(EnvironmentStore *store, TunnelManager *tunnelManager, Intervals intervals,
                   QObject *parent = nullptr);

    // One check of every environment; true when it saw activity. The monitor runs it by itself; it is
    // public so that its cost can be measured.
    bool checkEnvironments();

private:
    void tick();

    QPointer<EnvironmentStore> m_store;
    QPointer<TunnelManager> m_tunnelManager;
    Intervals m_intervals;
    QTimer m_timer;
};
