/*
 * Carries out run, stop, tunnel URL lookup and clipboard copy for the views that show an
 * environment. They call the process manager, the tunnel manager and the store. A null store or
 * tunnel manager skips its step and leaves the rest to run.
 */
#include "EnvironmentActions.h"

#include "Services/EnvironmentStore.h"
#include "Services/ProcessManager.h"
#include "Services/TunnelManager.h"

#include <QClipboard>
#include <QGuiApplication>

namespace EnvironmentActions {

void run(const DevEnvironment &environment, EnvironmentStore *store) {
    const std::optional<qint32> pid =
        ProcessManager::runCommand(environment.command, environment.workingDirectory, environment.id);
    // Only a returned pid marks the environment running; a failed start leaves the store as it
    // was.
    if (pid && store)
        store->setRunning(environment.id, *pid);
}

void stop(const DevEnvironment &environment, EnvironmentStore *store, TunnelManager *tunnelManager) {
    if (!environment.pid)
        return;
    // Copies: the calls below publish changes that may rebuild the caller.
    const QUuid id = environment.id;
    const qint32 pid = *environment.pid;
    // The tunnel stops before the process that serves its port.
    if (tunnelManager)
        tunnelManager->stopTunnel(id);
    ProcessManager::stopProcess(pid);
    if (store)
        store->setStopped(id);
}

QString activeTunnelURL(const QUuid &environmentId, const TunnelManager *tunnelManager) {
    if (!tunnelManager)
        return {};
    const TunnelState state = tunnelManager->state(environmentId);
    // Any state other than active yields an empty text, whatever url it holds.
    return state.isActive() ? state.url : QString();
}

void copyText(const QString &text) {
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

} // namespace EnvironmentActions
