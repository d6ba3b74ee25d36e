#include "RealSession.h"

#include <QByteArray>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <sys/prctl.h>

#include "SessionDisplay.h"
#include <X11/extensions/XTest.h>

namespace RealSession {

namespace {

// Xvfb writes the display number it chose when it is ready for clients.
QByteArray startServer() {
    return ':' + startProgramUntilReady({"Xvfb", "-displayfd", "{fd}", "-screen", "0", "1280x800x24",
                                         "-nolisten", "tcp", "-noreset"});
}

// weston with its X11 back end, its window over the screen but for the last row, and its desktop one flat
// colour. Its socket goes into the test's runtime folder.
QByteArray startWeston() {
    const QString config = TestSandbox::root() + QStringLiteral("/weston.ini");
    TestSandbox::writeFile(config, "[core]\n"
                                   "idle-time=0\n"
                                   "[shell]\n"
                                   "background-color=0x" +
                                       QByteArray::number(waylandDesktop, 16) +
                                       "\n"
                                       "panel-position=none\n"
                                       "locking=false\n");
    const QRect screen = screenArea().adjusted(0, 0, 0, -1);
    // The server's pointer starts in the middle of the screen, where weston draws its cursor over the pixel
    // looked at below once its desktop shell sets one (with the desktop's first frame when the machine is
    // busy): it waits in the row below the window. weston moves its pointer by the moves of the server's
    // pointer since it entered the window: the pointer enters it once from that row, where the two agree.
    XTestFakeMotionEvent(inputDisplay, -1, 0, screen.bottom() + 1, CurrentTime);
    XSync(inputDisplay, False);
    const QString socket = QStringLiteral("wayland-0");
    startProgram({"weston", "--backend=x11-backend.so", "--socket=" + socket.toStdString(), "--use-pixman",
                  "--width=" + std::to_string(screen.width()), "--height=" + std::to_string(screen.height()),
                  "--config=" + config.toStdString()});
    if (!pollServer([&] {
            return QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + '/' + socket) &&
                   grab(inputDisplay, QRect(screen.center(), QSize(1, 1))).pixel(0, 0) == waylandDesktop;
        }))
        failToStart("weston did not show its desktop");
    XTestFakeMotionEvent(inputDisplay, -1, screen.center().x(), screen.center().y(), CurrentTime);
    XSync(inputDisplay, False);
    return socket.toUtf8();
}

QByteArray startSessionBus() {
    return startProgramUntilReady({"dbus-daemon", "--nofork",
                                   "--config-file=" + TestSandbox::sessionBusConfig().toStdString(),
                                   "--print-address={fd}"});
}

} // namespace

void start(const Options &options) {
    // What the session's programs start stays in this process's care when they end, instead of going
    // to init, which need not reap it.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const QByteArray display = startServer();
    ::setenv("DISPLAY", display.constData(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    inputDisplay = XOpenDisplay(display.constData());
    if (!inputDisplay)
        failToStart("cannot open the display");
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(inputDisplay, &event, &error, &major, &minor))
        failToStart("the server has no XTest");
    if (options.wayland) {
        ::setenv("WAYLAND_DISPLAY", startWeston().constData(), 1);
        ::setenv("QT_QPA_PLATFORM", "wayland", 1);
        onWayland = true;
    }
    if (options.windowManager)
        startWindowManager(WindowManager::Openbox);
    if (options.sessionBus)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", startSessionBus().constData(), 1);
    if (options.trayHost)
        startTrayHost();
    std::printf("Test session on display %s (log %s/session.log)\n", display.constData(),
                qPrintable(TestSandbox::root()));
    std::fflush(stdout);
}

} // namespace RealSession
