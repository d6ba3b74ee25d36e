// Start-up of the installed program (the built tolvin) in a real X session with an XEmbed tray host
// (Xvfb and trayer, as the session tests run them), next to a bare Qt program that shows a tray icon: the
// time from starting the process to its tray icon shown (embedded in the tray, viewable and drawn, as this
// process sees it on the X server), and its resident memory once start-up is over. The cases run
// interleaved, each in a fresh process; it prints medians.
//
//   tests/run-isolated.sh build-release/bench/bench_startup [runs [another-tolvin]]
//
// Given another build of the program (an earlier one, say), it runs too with no environments, 10,000 and
// 100,000, in the same rounds, and the ratios to it are printed.
//
// Cases: the bare program; tolvin with no environments, with 50 stopped environments with and without a
// port (whose listeners start-up looks up), and with 10,000 and 100,000 environments (a third of them in
// a folder). Goals: the icon within 1.5 times the time with none for the 50 with ports, within 300 ms at
// 100,000; memory at 100,000 within twice the memory per environment at 10,000.

#include "RealSession.h"
#include "Services/StoreFileText.h"
#include "TestSandbox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTcpServer>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// The window's owner as the program names it (_NET_WM_PID), 0 when it does not.
pid_t ownerOf(Display *display, Window window) {
    static const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    pid_t owner = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        if (format == 32 && count == 1)
            owner = pid_t(*reinterpret_cast<unsigned long *>(data));
        XFree(data);
    }
    return owner;
}

// Whether the window shows something on the screen: viewable, wholly on the screen, and not all of one
// colour there.
bool drawn(Display *display, Window window) {
    XWindowAttributes attributes{};
    int x = 0, y = 0;
    Window child = 0;
    const Window root = DefaultRootWindow(display);
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable ||
        attributes.width < 2 || attributes.height < 2 ||
        !XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child))
        return false;
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    if (x < 0 || y < 0 || x + attributes.width > screenWidth || y + attributes.height > screenHeight)
        return false;
    XImage *image = XGetImage(display, root, x, y, unsigned(attributes.width), unsigned(attributes.height),
                              AllPlanes, ZPixmap);
    if (!image)
        return false;
    bool varied = false;
    const unsigned long first = XGetPixel(image, 0, 0);
    for (int row = 0; row < attributes.height && !varied; ++row) {
        for (int column = 0; column < attributes.width && !varied; ++column)
            varied = XGetPixel(image, column, row) != first;
    }
    XDestroyImage(image);
    return varied;
}

// Whether a window of the process sits inside another client's window (the tray host embedded it) and
// shows there.
bool trayIconShown(Display *display, pid_t pid) {
    const std::function<bool(Window, int)> search = [&](Window window, int depth) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            return false;
        bool found = false;
        for (unsigned int index = 0; index < count && !found; ++index) {
            const Window child = children[index];
            if (depth >= 1 && ownerOf(display, child) == pid)
                found = drawn(display, child);
            else
                found = search(child, depth + 1);
        }
        if (children)
            XFree(children);
        return found;
    };
    return search(DefaultRootWindow(display), 0);
}

qint64 residentKib(pid_t pid) {
    const QByteArray status = TestSandbox::readFile(QStringLiteral("/proc/%1/status").arg(pid));
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

struct Run {
    double iconMs = -1;
    double residentMib = -1;
};

// Starts the program with that home, waits for its icon, then, once start-up is over, reads its resident
// memory five times 200 ms apart (the median) and ends it.
Run runProgram(Display *display, const QString &program, const QStringList &arguments, const QString &home) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    child.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    child.start(program, arguments);
    if (!child.waitForStarted())
        qFatal("%s did not start", qPrintable(program));
    Run run;
    while (clock.elapsed() < 30000 && child.state() == QProcess::Running) {
        if (trayIconShown(display, pid_t(child.processId()))) {
            run.iconMs = double(clock.nsecsElapsed()) / 1e6;
            break;
        }
        QThread::usleep(500);
    }
    if (run.iconMs < 0)
        qFatal("the icon of %s did not show", qPrintable(program));
    QThread::msleep(1500);
    QList<double> readings;
    for (int reading = 0; reading < 5; ++reading) {
        QThread::msleep(200);
        readings.append(double(residentKib(pid_t(child.processId()))) / 1024.0);
    }
    run.residentMib = median(readings);
    child.terminate();
    if (!child.waitForFinished(10000)) {
        child.kill();
        child.waitForFinished();
    }
    return run;
}

// A home whose data files hold that many stopped environments (a third of them in one folder), each with a
// port on which nothing listens when asked.
QString homeWithEnvironments(const QString &name, int count, bool withPorts) {
    const QString home = TestSandbox::makeFolder(QStringLiteral("startup-") + name);
    const EnvironmentFolder folder{QUuid::createUuid(), QStringLiteral("Clients")};
    QList<DevEnvironment> environments;
    QList<TopLevelItem> order{{TopLevelItem::Kind::Folder, folder.id}};
    QList<QTcpServer *> servers;
    for (int index = 0; index < count; ++index) {
        DevEnvironment environment{.name = QStringLiteral("service %1").arg(index),
                                   .command = "cd apps/web && npm run dev -- --port " +
                                              QString::number(3000 + index),
                                   .workingDirectory = "/home/dev/projects/service-" + QString::number(index),
                                   .ide = IDEType::VSCode};
        if (withPorts) {
            // A port that was free a moment ago.
            QTcpServer server;
            server.listen(QHostAddress::LocalHost);
            environment.port = server.serverPort();
        }
        if (count > 50 && index % 3 == 0)
            environment.folderId = folder.id;
        else
            order.append({TopLevelItem::Kind::Env, environment.id});
        environments.append(environment);
    }
    TestSandbox::writeFile(home + "/.tolvin/environments.json", StoreFileText::environments(environments));
    TestSandbox::writeFile(
        home + "/.tolvin/folders.json",
        StoreFileText::folders(count > 50 ? QList<EnvironmentFolder>{folder} : QList<EnvironmentFolder>(),
                               count > 50 ? order : order.mid(1)));
    return home;
}

// The bare program: a tray icon of one colour with a dot, nothing else.
int runBareProgram(int argc, char **argv) {
    QApplication application(argc, argv);
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::white);
    QPainter(&pixmap).fillRect(6, 6, 10, 10, Qt::black);
    QSystemTrayIcon icon{QIcon(pixmap)};
    icon.show();
    return application.exec();
}

} // namespace

int main(int argc, char **argv) {
    TestSandbox::require();
    if (argc >= 2 && qstrcmp(argv[1], "--bare") == 0)
        return runBareProgram(argc, argv);
    RealSession::start(RealSession::Options{.trayHost = true});
    QCoreApplication application(argc, argv);
    const int runs = argc >= 2 ? qMax(1, atoi(argv[1])) : 5;
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        qFatal("cannot open the display");
    // Windows come and go while the tree is walked: a request about one that has just gone fails, and the
    // walk goes on.
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });

    struct Case {
        const char *name;
        QString program;
        QStringList arguments;
        QString home;
        int environments = 0;
        QList<double> icon, resident;
    };
    const QString tolvin = QStringLiteral(TOLVIN_APP);
    QList<Case> cases{
        {"bare Qt program with a tray icon",
         QCoreApplication::applicationFilePath(),
         {"--bare"},
         homeWithEnvironments("bare", 0, false)},
        {"tolvin, no environments", tolvin, {}, homeWithEnvironments("none", 0, false)},
        {"tolvin, 50 with ports", tolvin, {}, homeWithEnvironments("ports", 50, true), 50},
        {"tolvin, 50 without ports", tolvin, {}, homeWithEnvironments("no-ports", 50, false), 50},
        {"tolvin, 10,000", tolvin, {}, homeWithEnvironments("10000", 10000, false), 10000},
        {"tolvin, 100,000", tolvin, {}, homeWithEnvironments("100000", 100000, false), 100000},
    };
    if (argc >= 3) {
        const QString other = QString::fromLocal8Bit(argv[2]);
        cases.append({"the other program, no environments", other, {}, cases.at(1).home});
        cases.append({"the other program, 10,000", other, {}, cases.at(4).home, 10000});
        cases.append({"the other program, 100,000", other, {}, cases.at(5).home, 100000});
    }
    // Interleaved, so that every case sees the same machine and the same warm caches.
    for (int run = 0; run < runs; ++run) {
        for (Case &each : cases) {
            const Run figures = runProgram(display, each.program, each.arguments, each.home);
            each.icon.append(figures.iconMs);
            each.resident.append(figures.residentMib);
        }
    }
    std::printf("\n%d runs, medians; the icon is shown once embedded in the tray, viewable and drawn\n",
                runs);
    std::printf("%-34s %12s %14s\n", "", "icon ms", "resident MiB");
    for (const Case &each : cases)
        std::printf("%-34s %12.1f %14.1f\n", each.name, median(each.icon), median(each.resident));
    const Case &none = cases.at(1);
    const auto perEnvironmentKib = [&none](const Case &each) {
        return (median(each.resident) - median(none.resident)) * 1024.0 / each.environments;
    };
    std::printf("50 with ports: the icon at %.2f times the time with none (goal: at most 1.5)\n",
                median(cases.at(2).icon) / median(none.icon));
    std::printf("tolvin / bare program, resident memory with no environments: %.2f (goal: at most 1.5)\n",
                median(none.resident) / median(cases.at(0).resident));
    std::printf("100,000: the icon at %.1f ms (goal: within 300 ms)\n", median(cases.at(5).icon));
    if (cases.size() > 6) {
        for (int index = 6; index < cases.size(); ++index) {
            const Case &other = cases.at(index);
            const Case &same = cases.at(index == 6 ? 1 : index - 3);
            std::printf("%s: the icon at %.2f times, resident memory at %.2f times the other program's\n",
                        same.name, median(same.icon) / median(other.icon),
                        median(same.resident) / median(other.resident));
        }
    }
    std::printf("memory per environment beyond none: %.2f KiB at 10,000, %.2f KiB at 100,000: %.2f times "
                "(goal: at most 2)\n",
                perEnvironmentKib(cases.at(4)), perEnvironmentKib(cases.at(5)),
                perEnvironmentKib(cases.at(5)) / perEnvironmentKib(cases.at(4)));
    XCloseDisplay(display);
    return 0;
}
