// A whole port scan against the bare lsof command it runs, with `ss -ltnp` as a reference peer, timed
// side by side in one run: 200 listening sockets held by 40 processes.
#include "ListenerProcess.h"

#include "Platform/ChildProcess.h"
#include "Platform/SystemPrograms.h"
#include "Services/PortScanner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Forty helper processes with five listening sockets each give the 200 sockets the scan must find.
constexpr int processCount = 40;
constexpr int socketsPerProcess = 5;
// Each contender is timed this many times after one untimed warm-up run.
constexpr int rounds = 25;

// A contender's times are appended in milliseconds, one per round.
struct Contender {
    const char *name;
    std::function<void()> run;
    std::vector<double> milliseconds;
};

// Takes a copy and sorts it; with an even count it picks the upper middle value, and with 25
// values it picks index 12.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double mean(const std::vector<double> &values) {
    double sum = 0;
    for (const double value : values) {
        sum += value;
    }
    return sum / double(values.size());
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    std::vector<std::unique_ptr<ListenerProcess>> listeners;
    QList<QByteArray> specs;
    // Sockets 0, 2 and 4 take the IPv4 spec and 1 and 3 the IPv6 one, so each helper holds three
    // IPv4 and two IPv6 sockets.
    for (int socket = 0; socket < socketsPerProcess; ++socket) {
        specs.append(socket % 2 ? "6:::1" : "4:127.0.0.1");
    }
    // The check below counts only ports whose command ends in "--name bench", so these arguments
    // mark the helpers' sockets apart from any others on the machine.
    specs += {"--", "--name", "bench"};
    for (int process = 0; process < processCount; ++process) {
        listeners.push_back(ListenerProcess::start(portListenerPath(), specs));
        if (!listeners.back()) {
            std::fprintf(stderr, "cannot start listener %d\n", process);
            return 1;
        }
    }

    // One untimed scan confirms that the scan sees every helper socket before anything is
    // measured.
    const QList<PortInfo> ports = PortScanner::performScan();
    int ours = 0;
    for (const PortInfo &port : ports) {
        for (const auto &listener : listeners) {
            // A port counts when its pid is a helper's and its command carries the marker; the
            // check below needs exactly 200.
            ours +=
                port.pid == listener->pid() && port.command.endsWith(QLatin1String("--name bench")) ? 1 : 0;
        }
    }
    std::printf("scan sees %lld listening sockets, %d of them held by the %d helper processes (want %d)\n",
                static_cast<long long>(ports.size()), ours, processCount, processCount * socketsPerProcess);
    // Timings are printed only when the scan saw every helper socket.
    if (ours != processCount * socketsPerProcess) {
        return 1;
    }

    const QStringList lsofArguments = {"-iTCP", "-sTCP:LISTEN", "-P", "-n", "+c", "0"};
    const QString ss =
        QFileInfo::exists("/usr/bin/ss") ? QStringLiteral("/usr/bin/ss") : QStringLiteral("/bin/ss");
    const bool haveSs = QFileInfo(ss).isExecutable();
    std::vector<Contender> contenders = {
        {"bare lsof",
         [&] {
             ChildProcess::run(SystemPrograms::lsof(), lsofArguments, ChildProcess::ErrorOutput::Discard);
         },
         {}},
        {"whole scan (lsof + parse + command lines)", [] { PortScanner::performScan(); }, {}},
    };
    if (haveSs) {
        contenders.push_back(
            {"ss -ltnp", [&] { ChildProcess::run(ss, {"-ltnp"}, ChildProcess::ErrorOutput::Discard); }, {}});
    }
    // Each contender runs once before timing, so no recorded round pays for first-run costs.
    for (Contender &contender : contenders) { // warm-up
        contender.run();
    }
    for (int round = 0; round < rounds; ++round) {
        // The start rotates: with three contenders, round 0 runs 0, 1, 2 and round 1 runs 1, 2, 0.
        for (size_t turn = 0; turn < contenders.size(); ++turn) { // a different one goes first each round
            Contender &contender = contenders[(size_t(round) + turn) % contenders.size()];
            QElapsedTimer clock;
            clock.start();
            contender.run();
            contender.milliseconds.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
    }

    std::printf("%d rounds, interleaved\n", rounds);
    for (const Contender &contender : contenders) {
        std::printf("  %-44s median %8.2f ms   mean %8.2f ms\n", contender.name,
                    median(contender.milliseconds), mean(contender.milliseconds));
    }
    if (!haveSs) {
        std::printf("  ss not found: install iproute2 for the reference figure\n");
    }
    // Index 1 is the whole scan and index 0 is bare lsof, by list order; ss, when present, is
    // appended third and plays no part here.
    const double ratio = median(contenders[1].milliseconds) / median(contenders[0].milliseconds);
    std::printf("whole scan / bare lsof (medians): %.3fx (goal: at most 1.15x)\n", ratio);
    return 0;
}
