/*
 * Checks environments in two halves: beginCheck() settles what a signal test decides on the GUI
 * thread and collects the ports to look up, the look-up runs on the thread pool under
 * m_lookupWatcher, and finishCheck() applies the listeners found. m_pending holds the check while
 * its look-up runs and keeps a second one from starting. Each checkFinished() re-arms the
 * single-shot timer with the active or idle interval, so every check schedules the next.
 */
#include "ProcessMonitor.h"

#include "Platform/ProcessSignals.h"
#include "Services/EnvironmentStore.h"
#include "Services/TunnelManager.h"

#include <QtConcurrent>

ProcessMonitor::ProcessMonitor(EnvironmentStore *store, TunnelManager *tunnelManager, QObject *parent)
    : ProcessMonitor(store, tunnelManager, Intervals{}, parent) {}

ProcessMonitor::ProcessMonitor(EnvironmentStore *store, TunnelManager *tunnelManager, Intervals intervals,
                               QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_tunnelManager(tunnelManager)
    , m_intervals(intervals)
    , m_lookup([](const QList<qint64> &ports) { return ListenerLookup::find(ports); }) {
    connect(&m_lookupWatcher, &QFutureWatcher<ListenerLookup::Listeners>::finished, this, [this] {
        if (m_pending) {
            // m_pending is cleared before finishing, so the check that checkFinished() schedules
            // is not refused as still under way.
            finish(*std::exchange(m_pending, std::nullopt), m_lookupWatcher.result());
        }
    });
    // The next check is armed only when one has finished, so checks never overlap.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ProcessMonitor::checkEnvironments);
    connect(this, &ProcessMonitor::checkFinished, this,
            [this](bool active) { m_timer.start(active ? m_intervals.active : m_intervals.idle); });
    // A zero timeout runs the first check once the event loop runs, not inside the constructor.
    m_timer.start(0);
}

void ProcessMonitor::setLookup(Lookup lookup) {
    m_lookup = std::move(lookup);
}

void ProcessMonitor::checkEnvironments() {
    if (m_pending) {
        return;
    }
    // A check started by hand cancels the armed timeout; checkFinished() arms it again.
    m_timer.stop();
    Check check = beginCheck();
    if (check.candidates.isEmpty()) {
        // With no ports to look up, the check ends at once and checkFinished() is emitted before
        // this call returns.
        finish(check, {});
        return;
    }
    QList<qint64> ports;
    for (const Candidate &candidate : std::as_const(check.candidates)) {
        ports.append(candidate.port);
    }
    m_pending = std::move(check);
    // The lookup is copied into the task, so a later setLookup() does not touch a look-up under
    // way.
    m_lookupWatcher.setFuture(QtConcurrent::run([lookup = m_lookup, ports] { return lookup(ports); }));
}

ProcessMonitor::Check ProcessMonitor::beginCheck() {
    Check check;
    if (!m_store) {
        return check;
    }
    // A copy: the changes made below go to the store, not to the list being walked.
    const QList<DevEnvironment> environments = m_store->environments();
    for (const DevEnvironment &environment : environments) {
        // Rechecked on each pass: the QPointer turns null if the store is destroyed while the
        // calls below run.
        if (!m_store) {
            break;
        }
        if (environment.status == RunStatus::Running) {
            check.active = true;
            if (environment.pid && ProcessSignals::exists(*environment.pid)) {
                continue;
            }
            if (environment.port) {
                // A running environment with no pid is recorded with lostPid 0, which
                // finishCheck() compares against pid.value_or(0).
                check.candidates.append({environment.id, *environment.port, environment.pid.value_or(0)});
                continue;
            }
            if (m_tunnelManager) {
                m_tunnelManager->stopTunnel(environment.id);
            }
            m_store->setStopped(environment.id);
        } else if (environment.port) {
            check.candidates.append({environment.id, *environment.port, std::nullopt});
        }
    }
    return check;
}

bool ProcessMonitor::finishCheck(const Check &check, const ListenerLookup::Listeners &listeners) {
    bool active = check.active;
    for (const Candidate &candidate : check.candidates) {
        if (!m_store) {
            break;
        }
        // Only an environment still as it was when the check began: one the user started or stopped
        // meanwhile, or gave another port, waits for the next check.
        const DevEnvironment *environment = m_store->environment(candidate.id);
        if (!environment || environment->port != candidate.port) {
            continue;
        }
        const auto listener = listeners.constFind(candidate.port);
        if (candidate.lostPid) {
            // Example: lostPid 4321, but the user restarted the environment meanwhile and it now
            // has pid 5000; the mismatch leaves it alone.
            if (environment->status != RunStatus::Running ||
                environment->pid.value_or(0) != *candidate.lostPid) {
                continue;
            }
            if (listener != listeners.cend()) {
                // The environment was running when the check began, so the check already counts as
                // active.
                m_store->setRunning(candidate.id, *listener);
                continue;
            }
            if (m_tunnelManager) {
                m_tunnelManager->stopTunnel(candidate.id);
            }
            m_store->setStopped(candidate.id);
        } else if (environment->status == RunStatus::Stopped && listener != listeners.cend()) {
            m_store->setRunning(candidate.id, *listener);
            // An adoption makes the next check come after the shorter active interval.
            active = true;
        }
    }
    return active;
}

void ProcessMonitor::finish(const Check &check, const ListenerLookup::Listeners &listeners) {
    Q_EMIT checkFinished(finishCheck(check, listeners));
}
