// Resident memory of the application itself under X11 and under Wayland, side by side in one run: each
// in a session of its own (an X server, and for Wayland weston in it, as the Wayland session tests run
// it), once with a panel that hosts StatusNotifierItems and the popover opened from its icon, once
// without a tray, where the popover opens as a window with a frame after 10 s. Each case runs three times,
// in a fresh process each time; resident memory is read five times, 500 ms apart, from the given number of
// seconds after the start on (default 12), with whether a GL driver is mapped; it prints the median of all
// readings of a case and the lowest and highest.
//
//   tests/run-isolated.sh build-release/bench/bench_memory [seconds]
//
// Goal: under Wayland within 1.2 times the resident memory under X11. Sanitizer builds inflate every
// figure: build it in Release (see bench/README.md).

#include "RealSession.h"
#include "StatusNotifierHost.h"
#include "TestSandbox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int runs = 3;
constexpr int readingsPerRun = 5;

struct Reading {
    qint64 residentKib = -1;
    bool glDriver = false;
};

// The median, lowest and highest of a case's readings.
struct Readings {
    QList<qint64> residentKib;
    bool glDriver = false;

    qint64 median() const {
        QList<qint64> sorted = residentKib;
        std::sort(sorted.begin(), sorted.end());
        return sorted.isEmpty() ? -1 : sorted.at(sorted.size() / 2);
    }
    qint64 lowest() const {
        return residentKib.isEmpty() ? -1 : *std::min_element(residentKib.begin(), residentKib.end());
    }
    qint64 highest() const {
        return residentKib.isEmpty() ? -1 : *std::max_element(residentKib.begin(), residentKib.end());
    }
};

Reading read(pid_t pid) {
    Reading reading;
    const QByteArray status = TestSandbox::readFile(QStringLiteral("/proc/%1/status").arg(pid));
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith("VmRSS:"))
            reading.residentKib = line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    reading.glDriver = !RealSession::mappedGLDrivers(pid).isEmpty();
    return reading;
}

void runEvents(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// One program's run in this session: started, its popover opened from the panel (or no panel), read from
// the given time on and ended.
QList<Reading> measure(StatusNotifierHost &panel, bool withTray, int seconds) {
    if (withTray)
        panel.appear();
    QElapsedTimer started;
    started.start();
    const pid_t program = RealSession::startProgram({TOLVIN_APP});
    if (withTray) {
        const std::optional<StatusNotifierHost::Item> item = panel.waitForItem();
        if (!item || !panel.activate(*item, QPoint(1200, 10)))
            qFatal("the program's icon did not come or did not answer");
    }
    runEvents(int(qMax<qint64>(0, seconds * 1000 - started.elapsed())));
    QList<Reading> readings{read(program)};
    while (readings.size() < readingsPerRun) {
        runEvents(500);
        readings.append(read(program));
    }
    RealSession::stopProgram(program);
    if (withTray)
        panel.disappear();
    return readings;
}

// In a child process: a session of its own on the platform, every reading as a line; the two cases take
// turns.
int runSession(bool wayland, int seconds, int argc, char **argv) {
    RealSession::start(RealSession::Options{.trayHost = false, .sessionBus = true, .wayland = wayland});
    QCoreApplication application(argc, argv);
    StatusNotifierHost panel;
    for (int run = 0; run < runs; ++run) {
        for (const bool withTray : {true, false}) {
            for (const Reading &reading : measure(panel, withTray, seconds))
                std::printf("%s %lld %d\n", withTray ? "tray" : "window", reading.residentKib,
                            int(reading.glDriver));
        }
    }
    return 0;
}

QMap<QByteArray, Readings> runChild(const QString &platform, int seconds) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--session"), platform, QString::number(seconds)});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        qFatal("the %s session failed", qPrintable(platform));
    QMap<QByteArray, Readings> readings;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 3) {
            Readings &each = readings[fields[0]];
            each.residentKib.append(fields[1].toLongLong());
            each.glDriver = each.glDriver || fields[2] == "1";
        }
    }
    return readings;
}

} // namespace

int main(int argc, char **argv) {
    TestSandbox::require();
    if (argc >= 4 && qstrcmp(argv[1], "--session") == 0)
        return runSession(qstrcmp(argv[2], "wayland") == 0, atoi(argv[3]), argc, argv);
    QCoreApplication application(argc, argv);
    const int seconds = argc >= 2 ? qMax(1, atoi(argv[1])) : 12;
    const QMap<QByteArray, Readings> x11 = runChild(QStringLiteral("x11"), seconds);
    const QMap<QByteArray, Readings> wayland = runChild(QStringLiteral("wayland"), seconds);
    std::printf("Resident memory from %d s after the start on, %d runs of %d readings: median (lowest to "
                "highest), MiB; GL driver mapped: yes/no\n",
                seconds, runs, readingsPerRun);
    std::printf("%-34s %28s %28s %8s\n", "", "X11", "Wayland", "ratio");
    for (const auto &[key, name] :
         {std::pair<QByteArray, const char *>{"tray", "popover opened from the tray"},
          {"window", "no tray: the popover as a window"}}) {
        const Readings onX11 = x11.value(key);
        const Readings onWayland = wayland.value(key);
        std::printf("%-34s %8.1f (%5.1f-%5.1f) (%s) %8.1f (%5.1f-%5.1f) (%s) %8.2f\n", name,
                    onX11.median() / 1024.0, onX11.lowest() / 1024.0, onX11.highest() / 1024.0,
                    onX11.glDriver ? "yes" : "no", onWayland.median() / 1024.0, onWayland.lowest() / 1024.0,
                    onWayland.highest() / 1024.0, onWayland.glDriver ? "yes" : "no",
                    double(onWayland.median()) / double(onX11.median()));
    }
    return 0;
}
