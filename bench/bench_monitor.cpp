// The process monitor's check with 50 environments, half of them with a port on which nothing listens:
// the time one check keeps the GUI thread busy, once with every environment stopped (each port costs
// one lsof run) and once with every environment running with a live process (a signal test each).
// Run through tests/run-isolated.sh (the store writes to $HOME).
#include "Services/EnvironmentStore.h"
#include "Services/ProcessManager.h"
#include "Services/ProcessMonitor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int environmentCount = 50;
constexpr int checks = 20;

quint16 freePort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

// Runs the work the given number of times; prints the median and the mean in milliseconds.
void report(const char *label, int runs, const std::function<void()> &work) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (const double time : times) {
        sum += time;
    }
    std::printf("%-52s %10.2f %10.2f\n", label, times[times.size() / 2], sum / double(times.size()));
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("TOLVIN_TEST_SANDBOX")) {
        std::fputs("run through tests/run-isolated.sh\n", stderr);
        return 2;
    }
    QProcess sleeper;
    sleeper.start("/bin/sleep", {"1000"});
    sleeper.waitForStarted();

    EnvironmentStore store;
    for (int i = 0; i < environmentCount; ++i) {
        DevEnvironment environment;
        environment.name = QString("service %1").arg(i);
        environment.command = "npm run dev";
        environment.workingDirectory = "/";
        if (i % 2 == 0) {
            environment.port = freePort();
        }
        store.add(environment);
    }
    // Checks are run here directly; the monitor's own timer never fires without an event loop.
    const std::chrono::hours never(24);
    ProcessMonitor monitor(&store, nullptr, {never, never});

    std::printf("%d environments, %d with a port, nothing listening; %d checks each\n", environmentCount,
                environmentCount / 2, checks);
    std::printf("%-52s %10s %10s\n", "", "median ms", "mean ms");
    const qint64 port = *store.environments().first().port;
    report("one listener look-up (lsof)", checks, [port] { ProcessManager::findPIDListening(port); });
    report("check, all stopped", checks, [&monitor] { monitor.checkEnvironments(); });
    for (const DevEnvironment &environment : QList<DevEnvironment>(store.environments())) {
        store.setRunning(environment.id, qint32(sleeper.processId()));
    }
    report("check, all running with a live process", checks, [&monitor] { monitor.checkEnvironments(); });

    sleeper.kill();
    sleeper.waitForFinished();
    return 0;
}
