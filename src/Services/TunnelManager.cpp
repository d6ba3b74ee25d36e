/*
 * Runs at most one TunnelClient per environment and turns its signals into the published map of
 * TunnelState values. startTunnel creates the client and wires its failed, urlFound, outputEnded
 * and exited signals to state changes. Every stop, failure and exit path releases the client
 * through cleanupProcess, which also takes it out of m_clients. Every state change goes through
 * setState, which signals only on a real change. The constructor first stops clients left by an
 * earlier run, then starts the asynchronous provider look-ups.
 */
#include "TunnelManager.h"

#include "Services/ProcessManager.h"
#include "Services/TunnelClient.h"
#include "Services/TunnelClientRegistry.h"

#include <memory>

namespace {

const QString exitedWithoutUrl = QStringLiteral("Tunnel exited without providing URL");

// How long quitting waits for the clients to end on their SIGTERM before it kills them.
constexpr std::chrono::milliseconds quitGrace{2000};

} // namespace

TunnelManager::TunnelManager(QObject *parent)
    : QObject(parent) {
    TunnelClientRegistry::stopLeftovers();
    refreshInstalledProviders();
}

TunnelManager::~TunnelManager() = default;

TunnelState TunnelManager::state(const QUuid &environmentId) const {
    return m_tunnelStates.value(environmentId, TunnelState::idle());
}

void TunnelManager::refreshInstalledProviders() {
    struct Answers {
        QHash<TunnelProvider, bool> found;
    };
    // Shared by all the look-up callbacks so they can count answers between them; each callback
    // holds a copy, so the record outlives this call.
    const auto answers = std::make_shared<Answers>();
    for (const TunnelProvider provider : allTunnelProviders()) {
        TunnelClient::resolveExecutablePath(executableName(provider), &m_lookups,
                                            [this, answers, provider](std::optional<QString> path) {
                                                answers->found.insert(provider, path.has_value());
                                                // Keyed by provider, so a repeated answer for one
                                                // provider is not counted twice. With two providers,
                                                // the first answer stops here at size 1 and the
                                                // second publishes.
                                                if (answers->found.size() < allTunnelProviders().size()) {
                                                    return;
                                                }
                                                QList<TunnelProvider> installed;
                                                // Walking the declaration order, not the order of
                                                // the answers, makes the published list ordered the
                                                // same way every time.
                                                for (const TunnelProvider each : allTunnelProviders()) {
                                                    if (answers->found.value(each)) {
                                                        installed.append(each);
                                                    }
                                                }
                                                m_installedProviders = installed;
                                                Q_EMIT installedProvidersChanged();
                                            });
    }
}

void TunnelManager::startTunnel(const QUuid &environmentId, qint64 port, TunnelProvider provider) {
    const TunnelState current = state(environmentId);
    // A connecting or active tunnel is left untouched; the call does nothing.
    if (current.isActive() || current.isConnecting()) {
        return;
    }
    // A client still stored here (its output ended, it has not exited) is replaced, not stopped.
    if (TunnelClient *previous = m_clients.take(environmentId)) {
        previous->release();
    }
    // Parented to the manager, which also owns it while it is in m_clients.
    auto *client = new TunnelClient(provider, port, this);
    m_clients.insert(environmentId, client);
    connect(client, &TunnelClient::failed, this, [this, environmentId](const QString &message) {
        cleanupProcess(environmentId);
        setState(environmentId, TunnelState::error(message));
    });
    // The client is alive whenever it emits, so the raw capture is read only then.
    connect(client, &TunnelClient::urlFound, this, [this, environmentId, client](const QString &url) {
        setState(environmentId, TunnelState::active(url, client->pid(), client->provider()));
    });
    // An end of output only matters while connecting; an active tunnel keeps its state until the
    // client exits.
    connect(client, &TunnelClient::outputEnded, this, [this, environmentId] {
        if (state(environmentId).isConnecting()) {
            setState(environmentId, TunnelState::error(exitedWithoutUrl));
        }
    });
    connect(client, &TunnelClient::exited, this, [this, environmentId] { clientExited(environmentId); });
    // Connecting is published before the client starts, so every later state its signals set comes
    // after it.
    setState(environmentId, TunnelState::connecting(provider));
    client->start();
}

void TunnelManager::clientExited(const QUuid &environmentId) {
    const TunnelState current = state(environmentId);
    // Active goes back to idle, connecting becomes an error, and an error or idle state is left as
    // it is.
    if (current.isActive()) {
        setState(environmentId, TunnelState::idle());
    } else if (current.isConnecting()) {
        // The exit was noticed before the end of the output: the client gave no URL either way.
        setState(environmentId, TunnelState::error(exitedWithoutUrl));
    }
    cleanupProcess(environmentId);
}

void TunnelManager::stopAllTunnels() {
    QList<qint32> pids;
    const QList<QUuid> followed = m_clients.keys();
    for (const QUuid &environmentId : followed) {
        // The pid is read before cleanupProcess, which removes the client that runningClient looks
        // at.
        if (const std::optional<qint32> pid = runningClient(environmentId)) {
            pids.append(*pid);
        }
        cleanupProcess(environmentId);
        setState(environmentId, TunnelState::idle());
    }
    if (!pids.isEmpty()) {
        // One call for all the trees, so the grace period is waited once in total rather than once
        // per client.
        ProcessManager::endProcessTrees(pids, quitGrace);
    }
}

void TunnelManager::stopTunnel(const QUuid &environmentId) {
    // Read before cleanupProcess for the same reason as in stopAllTunnels.
    if (const std::optional<qint32> pid = runningClient(environmentId)) {
        ProcessManager::stopProcess(*pid);
    }
    cleanupProcess(environmentId);
    setState(environmentId, TunnelState::idle());
}

std::optional<qint32> TunnelManager::runningClient(const QUuid &environmentId) const {
    const TunnelState current = state(environmentId);
    const QPointer<TunnelClient> client = m_clients.value(environmentId);
    // An active state's pid is used even when its client has already been released; a QPointer
    // whose client was deleted reads as null below.
    if (current.isActive()) {
        return current.pid;
    }
    if (client && client->isRunning()) {
        return client->pid();
    }
    return std::nullopt;
}

void TunnelManager::cleanupProcess(const QUuid &environmentId) {
    if (TunnelClient *client = m_clients.take(environmentId)) {
        client->release();
    }
}

void TunnelManager::setState(const QUuid &environmentId, const TunnelState &state) {
    // Setting an equal state emits nothing, so repeated outputEnded or exit signals cause no extra
    // updates.
    const auto entry = m_tunnelStates.constFind(environmentId);
    if (entry != m_tunnelStates.cend() && *entry == state) {
        return;
    }
    m_tunnelStates.insert(environmentId, state);
    Q_EMIT tunnelStatesChanged();
}
