#pragma once

#include "Models/TunnelProvider.h"
#include "Models/TunnelState.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <optional>

class TunnelClient;

// At most one tunnel client per environment, sharing the environment's local port on the internet, and
// the published state of each environment's tunnel. Everything runs on the GUI thread without blocking
// it: the look-ups in the user's login shell, the clients' output and their ends arrive as events.
// No client outlives the application: quitting stops them all, the kernel kills any left when the
// application ends otherwise, and one that an earlier application left running is stopped when the
// manager is made. Destroying the manager stops no client.
class TunnelManager : public QObject {
    Q_OBJECT

public:
    // Stops the clients that an application which has ended left running; starts looking up both
    // clients, installedProviders() is filled when the answers are in.
    explicit TunnelManager(QObject *parent = nullptr);
    ~TunnelManager() override;

    // The state of each environment's tunnel; an environment without an entry counts as idle.
    // Entries are set, never removed.
    const QHash<QUuid, TunnelState> &tunnelStates() const { return m_tunnelStates; }
    // The entry for the environment, or idle.
    TunnelState state(const QUuid &environmentId) const;

    // The clients found installed when the manager was created, in declaration order.
    const QList<TunnelProvider> &installedProviders() const { return m_installedProviders; }

    // Looks both clients up again with the login and interactive shell's "which" and publishes the
    // providers found, in one change, once both answers are in.
    void refreshInstalledProviders();

    // Starts the provider's client for the port, unless the environment's tunnel is connecting or
    // active. The state becomes connecting at once, then active with the public URL, or an error.
    void startTunnel(const QUuid &environmentId, qint64 port, TunnelProvider provider);

    // Stops the environment's client with its process tree (SIGTERM, then SIGKILL 3 seconds later
    // if it is still alive) and sets the state to idle, also when there was no tunnel.
    void stopTunnel(const QUuid &environmentId);

    // For quitting: sets the state of every client still followed to idle, sends SIGTERM to their process
    // trees and waits (blocking) until they have ended, at most 2 seconds, then kills what is left.
    void stopAllTunnels();

Q_SIGNALS:
    void tunnelStatesChanged();
    void installedProvidersChanged();

private:
    // The id to stop for the environment's tunnel: its active client's, or that of a client still
    // starting; nothing when none runs.
    std::optional<qint32> runningClient(const QUuid &environmentId) const;
    void setState(const QUuid &environmentId, const TunnelState &state);
    void cleanupProcess(const QUuid &environmentId);
    void clientExited(const QUuid &environmentId);

    QHash<QUuid, TunnelState> m_tunnelStates;
    QList<TunnelProvider> m_installedProviders;
    QHash<QUuid, QPointer<TunnelClient>> m_clients;
    QObject m_lookups; // owns the pending installation look-ups
};
