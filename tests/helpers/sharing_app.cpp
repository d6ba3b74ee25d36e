// The program as main() makes it, with one environment of the data folder shared from the start.
//   sharing_app RECORD
// Starts the first environment's command through the store, as its Run button does, and shares its
// port through the first tunnel client found by zsh, the tests' login shell. Appends "environment PID" to
// RECORD once the environment runs and "client PID" once the client has given its public URL, then runs until
// it is ended.
#include "App/TolvinApp.h"
#include "Platform/SystemPrograms.h"
#include "Services/EnvironmentStore.h"
#include "Services/ProcessManager.h"
#include "Services/TunnelManager.h"

#include <QFile>

#include <utility>

namespace {

void note(const QString &record, const QByteArray &line) {
    QFile file(record);
    if (file.open(QIODevice::Append)) {
        file.write(line + '\n');
    }
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc != 2) {
        return 2;
    }
    const QString record = QString::fromLocal8Bit(argv[1]);
    // The tests' login shell, whose start-up file puts the stand-in clients on the search path.
    SystemPrograms::setLoginShell(QStringLiteral("/bin/zsh"));
    TolvinApp app(argc, argv);
    EnvironmentStore *store = app.appDelegate().environmentStore();
    TunnelManager *tunnels = app.appDelegate().tunnelManager();
    if (store->environments().isEmpty()) {
        return 3;
    }
    const DevEnvironment environment = store->environments().first();
    const std::optional<qint32> pid =
        ProcessManager::runCommand(environment.command, environment.workingDirectory, environment.id);
    if (!pid) {
        return 4;
    }
    store->setRunning(environment.id, *pid);
    note(record, "environment " + QByteArray::number(*pid));
    const auto share = [&] {
        if (!tunnels->installedProviders().isEmpty()) {
            tunnels->startTunnel(environment.id, environment.port.value_or(0),
                                 tunnels->installedProviders().first());
        }
    };
    QObject::connect(tunnels, &TunnelManager::installedProvidersChanged, tunnels, share);
    bool shared = false;
    QObject::connect(tunnels, &TunnelManager::tunnelStatesChanged, tunnels, [&] {
        const TunnelState state = tunnels->state(environment.id);
        if (state.isActive() && !std::exchange(shared, true)) {
            note(record, "client " + QByteArray::number(state.pid));
        }
    });
    app.launch();
    share();
    return app.exec();
}
