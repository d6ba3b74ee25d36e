#include "ProcessMonitor.h"

#include "Platform/ProcessSignals.h"
#include "Services/EnvironmentStore.h"
#include "Services/ProcessManager.h"
#include "Services/TunnelManager.h"

ProcessMonitor::ProcessMonitor(EnvironmentStore *store, TunnelManager *tunnelManager, QObject *parent)
    : ProcessMonitor(store, tunnelManager, Intervals{}, parent) {}

ProcessMonitor::ProcessMonitor(EnvironmentStore *store, TunnelManager *tunnelManager, Intervals intervals,
                               QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_tunnelManager(tunnelManager)
    , m_intervals(intervals) {
    // The next check is armed only when one has finished, so checks never overlap.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ProcessMonitor::tick);
    m_timer.start(0);
}

void ProcessMonitor::tick() {
    const bool active = checkEnvironments();
    m_timer.start(active ? m_intervals.active : m_intervals.idle);
}

bool ProcessMonitor::checkEnvironments() {
    if (!m_store) {
        return false;
    }
    // A copy: the changes made below go to the store, not to the list being walked.
    const QList<DevEnvironment> environments = m_store->environments();
    bool active = false;
    for (const DevEnvironment &environment : environments) {
        if (!m_store) {
            break;
        }
        if (environment.status == RunStatus::Running) {
            active = true;
            if (environment.pid && ProcessSignals::exists(*environment.pid)) {
                continue;
            }
            if (const auto listener =
                    environment.port ? ProcessManager::findPIDListening(*environment.port) : std::nullopt) {
                m_store->setRunning(environment.id, *listener);
                continue;
            }
            if (m_tunnelManager) {
                m_tunnelManager->stopTunnel(environment.id);
            }
            m_store->setStopped(environment.id);
        } else if (environment.port) {
            if (const std::optional<qint32> listener = ProcessManager::findPIDListening(*environment.port)) {
                m_store->setRunning(environment.id, *listener);
                active = true;
            }
        }
    }
    return active;
}
