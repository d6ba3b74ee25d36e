// The process monitor's check with 50 environments, half of them with a port on which nothing listens:
// the time one check keeps the GUI thread busy, once with every environment stopped and once with every
// environment running with a live process (a signal test each), and next to it the lsof runs: the one
// run for all ports that a check now makes on the thread pool, and the one run per port it used to make
// on the GUI thread.
// Run through tests/run-isolated.sh (the store writes to $HOME).
#include "Services/EnvironmentStore.h"
#include "Services/ListenerLookup.h"
#include "Services/ProcessMonitor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTcpServer>
#include <QTimer>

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

struct Work {
    const char *label;
    std::function<void()> run;
};

// Runs the works in the given number of rounds, each work once per round, so that all of them see the same
// machine; prints each one's median and mean in milliseconds.
void reportInterleaved(int rounds, const std::vector<Work> &works) {
    std::vector<std::vector<double>> times(works.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t index = 0; index < works.size(); ++index) {
            QElapsedTimer timer;
            timer.start();
            works[index].run();
            times[index].push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    for (std::size_t index = 0; index < works.size(); ++index) {
        std::vector<double> &each = times[index];
        std::sort(each.begin(), each.end());
        double sum = 0;
        for (const double time : each) {
            sum += time;
        }
        std::printf("%-60s %10.2f %10.2f\n", works[index].label, each[each.size() / 2],
                    sum / double(each.size()));
    }
}

// The longest time the GUI thread went without handling a 1 ms timer while whole checks ran, or, without
// a monitor, while it idled for the same number of 25 ms rounds (what the machine's own load adds).
double longestStall(ProcessMonitor *monitor) {
    QElapsedTimer sinceLast;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceLast.nsecsElapsed());
        sinceLast.restart();
    });
    for (int run = 0; run < checks; ++run) {
        QEventLoop loop;
        sinceLast.start();
        ticker.start(1);
        if (monitor) {
            QObject::connect(monitor, &ProcessMonitor::checkFinished, &loop, &QEventLoop::quit);
            monitor->checkEnvironments();
        } else {
            QTimer::singleShot(25, &loop, &QEventLoop::quit);
        }
        loop.exec();
        ticker.stop();
    }
    return double(longest) / 1e6;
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
    QList<qint64> ports;
    for (const DevEnvironment &environment : store.environments()) {
        if (environment.port) {
            ports.append(*environment.port);
        }
    }

    std::printf("%d environments, %d with a port, nothing listening; %d checks each\n", environmentCount,
                int(ports.size()), checks);
    std::printf("%-60s %10s %10s\n", "", "median ms", "mean ms");
    // Interleaved, so that all see the same machine: what a check used to cost the GUI thread (one lsof per
    // port, one after the other), the one run that now looks up all ports off the GUI thread, and the
    // check's own parts.
    const ListenerLookup::Listeners none;
    reportInterleaved(checks, {{"one lsof per port, one after the other (former check)",
                                [&ports] {
                                    for (const qint64 port : ports) {
                                        ListenerLookup::askLister({port});
                                    }
                                }},
                               {"one lsof for all ports", [&ports] { ListenerLookup::askLister(ports); }},
                               {"look-up of a check on the thread pool (socket tables first)",
                                [&ports] { ListenerLookup::find(ports); }},
                               {"GUI thread: one check, all stopped",
                                [&monitor, &none] { monitor.finishCheck(monitor.beginCheck(), none); }},
                               {"whole check through the event loop, all stopped", [&monitor] {
                                    QEventLoop loop;
                                    QObject::connect(&monitor, &ProcessMonitor::checkFinished, &loop,
                                                     &QEventLoop::quit);
                                    monitor.checkEnvironments();
                                    loop.exec();
                                }}});
    std::printf("longest GUI-thread stall: during whole checks %.2f ms, idle %.2f ms\n",
                longestStall(&monitor), longestStall(nullptr));
    for (const DevEnvironment &environment : QList<DevEnvironment>(store.environments())) {
        store.setRunning(environment.id, qint32(sleeper.processId()));
    }
    reportInterleaved(checks, {{"GUI thread: one check, all running with a live process",
                                [&monitor, &none] { monitor.finishCheck(monitor.beginCheck(), none); }}});

    sleeper.kill();
    sleeper.waitForFinished();
    return 0;
}
