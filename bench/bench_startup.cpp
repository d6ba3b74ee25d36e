// Start-up of the application next to a bare Qt widgets window, each in a fresh process, in one run:
// the time from starting the process to the tray icon drawn in the tray (visible; beside it the return
// of launch(), which is earlier) and to the popover's first paint, and the resident memory once start-up
// is over; and the application again with 50 stopped environments that have a port, whose listeners
// start-up looks up. Prints the median of several runs.
//
//   bench_startup [runs]
//
// It runs under the platform plugin of its environment: offscreen through run-isolated.sh, or a real
// X display with a tray host (QT_QPA_PLATFORM=xcb DISPLAY=... bench_startup).

#include "App/Popover.h"
#include "App/TolvinApp.h"
#include "Services/EnvironmentStore.h"
#include "Views/ContentView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

qint64 monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

qint64 residentKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Reports the first paint of a widget, then, after start-up settles, the memory; then quits.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget *widget)
        : m_widget(widget) {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == m_widget && event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            std::printf("paint %lld\n", monotonicNanoseconds());
            QTimer::singleShot(500, [] {
                std::printf("rss %lld\n", residentKilobytes());
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    QWidget *m_widget;
    bool m_painted = false;
};

// Reports the first time the tray icon is drawn in the tray's window (a tray that embeds the icon's own
// window): from then on it is visible.
class TrayIconDrawn : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (!m_drawn && event->type() == QEvent::Paint && watched->inherits("QSystemTrayIconSys")) {
            m_drawn = true;
            std::printf("icon %lld 1\n", monotonicNanoseconds());
        }
        return false;
    }

private:
    bool m_drawn = false;
};

int runTolvin(int argc, char **argv) {
    TolvinApp app(argc, argv);
    TrayIconDrawn trayIcon;
    qApp->installEventFilter(&trayIcon);
    app.launch();
    AppDelegate &delegate = app.appDelegate();
    std::printf("launched %lld\n", monotonicNanoseconds());
    auto *content = delegate.popover()->findChild<ContentView *>();
    FirstPaint watch(content);
    // With a tray the popover opens on the first click; without one it is already open.
    if (!delegate.popover()->isShown())
        delegate.togglePopover();
    return app.exec();
}

int runHello(int argc, char **argv) {
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Hello"));
    std::printf("icon %lld 0\n", monotonicNanoseconds());
    FirstPaint watch(&window);
    window.show();
    return app.exec();
}

struct Figures {
    bool trayIcon = false;
    double iconMs = 0;
    double launchedMs = 0;
    double paintMs = 0;
    double rssMb = 0;
};

Figures runChild(const QString &kind, const QString &home = QDir::homePath()) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    child.setProcessEnvironment(environment);
    const qint64 start = monotonicNanoseconds();
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), kind});
    if (!child.waitForFinished(30000))
        qFatal("child %s did not finish", qPrintable(kind));
    Figures figures;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 2)
            continue;
        if (fields.first() == "icon") {
            figures.iconMs = (fields.at(1).toLongLong() - start) / 1e6;
            figures.trayIcon = fields.value(2) == "1";
        } else if (fields.first() == "launched")
            figures.launchedMs = (fields.at(1).toLongLong() - start) / 1e6;
        else if (fields.first() == "paint")
            figures.paintMs = (fields.at(1).toLongLong() - start) / 1e6;
        else if (fields.first() == "rss")
            figures.rssMb = fields.at(1).toLongLong() / 1024.0;
    }
    // Without a tray the popover's window is what shows first.
    if (!figures.trayIcon)
        figures.iconMs = figures.paintMs;
    return figures;
}

// A home whose environments file holds the given number of stopped environments, each with a port on
// which nothing listens.
QString homeWithEnvironments(const QString &name, int count, bool withPorts) {
    const QString home = QDir::tempPath() + QStringLiteral("/bench-startup-") + name;
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    const QByteArray ownHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home));
    {
        EnvironmentStore store;
        for (int index = 0; index < count; ++index) {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost);
            DevEnvironment environment;
            environment.name = QStringLiteral("service %1").arg(index);
            environment.command = QStringLiteral("npm run dev");
            environment.workingDirectory = QStringLiteral("/");
            if (withPorts) {
                environment.port = server.serverPort();
            }
            store.add(environment);
        }
    }
    qputenv("HOME", ownHome);
    return home;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv) {
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0) {
        const bool tolvin = qstrcmp(argv[2], "tolvin") == 0;
        return tolvin ? runTolvin(argc, argv) : runHello(argc, argv);
    }
    QCoreApplication app(argc, argv);
    const int runs = argc >= 2 ? qMax(1, atoi(argv[1])) : 7;
    QList<double> icon, launched, tolvinPaint, tolvinRss, helloPaint, helloRss, iconWithPorts,
        iconWithoutPorts;
    bool trayIcon = false;
    const QString emptyHome = homeWithEnvironments(QStringLiteral("none"), 0, false);
    const QString portsHome = homeWithEnvironments(QStringLiteral("ports"), 50, true);
    const QString noPortsHome = homeWithEnvironments(QStringLiteral("no-ports"), 50, false);
    for (int run = 0; run < runs; ++run) {
        // Alternate, so that all see the same warm caches.
        const Figures hello = runChild(QStringLiteral("hello"), emptyHome);
        const Figures tolvin = runChild(QStringLiteral("tolvin"), emptyHome);
        iconWithPorts.append(runChild(QStringLiteral("tolvin"), portsHome).iconMs);
        iconWithoutPorts.append(runChild(QStringLiteral("tolvin"), noPortsHome).iconMs);
        helloPaint.append(hello.paintMs);
        helloRss.append(hello.rssMb);
        icon.append(tolvin.iconMs);
        launched.append(tolvin.launchedMs);
        trayIcon = tolvin.trayIcon;
        tolvinPaint.append(tolvin.paintMs);
        tolvinRss.append(tolvin.rssMb);
    }
    std::printf(
        "platform: %s, runs: %d (medians), %s\n", qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM")), runs,
        trayIcon ? "tray icon drawn in the tray"
                 : "no system tray: the popover opened as a window at start, its paint counts as the icon");
    std::printf(
        "tolvin: tray icon visible %.1f ms (launch() returned at %.1f ms), popover first paint %.1f ms, "
        "resident %.1f MiB\n",
        median(icon), median(launched), median(tolvinPaint), median(tolvinRss));
    std::printf("hello window: first paint %.1f ms, resident %.1f MiB\n", median(helloPaint),
                median(helloRss));
    std::printf(
        "tolvin with 50 stopped environments with ports: tray icon visible %.1f ms, %.2f times the time "
        "with none (goal: at most 1.5)\n",
        median(iconWithPorts), median(iconWithPorts) / median(icon));
    std::printf("tolvin with 50 stopped environments without ports: tray icon visible %.1f ms\n",
                median(iconWithoutPorts));
    std::printf("memory ratio tolvin / hello: %.2f (goal: at most 1.5); icon goal: under 300 ms\n",
                median(tolvinRss) / median(helloRss));
    return 0;
}
