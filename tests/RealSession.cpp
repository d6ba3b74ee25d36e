#include "RealSession.h"

#include "AppFixture.h"

#include "App/AppDelegate.h"
#include "App/Popover.h"
#include "Views/ContentView.h"
#include "WindowManagerCommand.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QStyleHints>
#include <QSystemTrayIcon>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <wayland-client.h>
#include <xcb/xcb.h>

namespace RealSession {

namespace {

[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "Cannot start the test session: %s\n", what);
    std::exit(2);
}

// The programs of the session, ended in reverse order when the process exits.
struct Children {
    std::vector<pid_t> pids;
    ~Children() { stopAll(); }
    void stopAll() {
        for (auto it = pids.rbegin(); it != pids.rend(); ++it) {
            ::kill(*it, SIGTERM);
            int status = 0;
            // The server ends in well under a second; a wedged one is killed.
            for (int tries = 0; tries < 200 && ::waitpid(*it, &status, WNOHANG) == 0; ++tries)
                ::usleep(10'000);
            if (::waitpid(*it, &status, WNOHANG) == 0) {
                ::kill(*it, SIGKILL);
                ::waitpid(*it, &status, 0);
            }
        }
        pids.clear();
        // The programs they started (weston's clients) came to this process when their parent ended, and
        // end soon after it.
        QDeadlineTimer deadline(2'000);
        for (pid_t pid = 0; pid >= 0 && !deadline.hasExpired();) {
            pid = ::waitpid(-1, nullptr, WNOHANG);
            if (pid == 0)
                ::usleep(10'000);
        }
    }
};

Children &children() {
    static Children instance;
    return instance;
}

Display *inputDisplay = nullptr;
bool onWayland = false;

// Starts a program of the session; it ends with this process even when the test crashes. Its output goes
// to the sandbox's session log. keepOpen is a descriptor the child keeps (Xvfb's -displayfd).
pid_t spawn(const std::vector<std::string> &arguments, int keepOpen = -1) {
    const std::string log = (TestSandbox::root() + QStringLiteral("/session.log")).toStdString();
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
        fail("fork");
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(1);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
        }
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0)
            ::dup2(null, STDIN_FILENO);
        for (int fd = 3; fd < 1024; ++fd) {
            if (fd != keepOpen)
                ::close(fd);
        }
        std::vector<char *> argv;
        for (const std::string &argument : arguments)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    children().pids.push_back(pid);
    return pid;
}

// Starts a program that writes one line to the descriptor it is given when it is ready (the argument
// "{fd}" stands for that descriptor's number) and gives back that line.
QByteArray startAndReadFirstLine(std::vector<std::string> arguments) {
    int fds[2];
    if (::pipe(fds) != 0)
        fail("pipe");
    for (std::string &argument : arguments) {
        if (const auto at = argument.find("{fd}"); at != std::string::npos)
            argument.replace(at, 4, std::to_string(fds[1]));
    }
    spawn(arguments, fds[1]);
    ::close(fds[1]);
    QByteArray line;
    QDeadlineTimer deadline(60'000);
    while (!line.endsWith('\n')) {
        pollfd readable{fds[0], POLLIN, 0};
        char byte = 0;
        if (::poll(&readable, 1, int(qMax<qint64>(0, deadline.remainingTime()))) <= 0 ||
            ::read(fds[0], &byte, 1) != 1)
            fail((arguments.front() + " did not say it was ready").c_str());
        line.append(byte);
    }
    ::close(fds[0]);
    return line.trimmed();
}

// Xvfb writes the display number it chose when it is ready for clients.
QByteArray startServer() {
    return ':' + startAndReadFirstLine({"Xvfb", "-displayfd", "{fd}", "-screen", "0", "1280x800x24",
                                        "-nolisten", "tcp", "-noreset"});
}

// Polls the X server until the condition holds; false at the deadline.
bool pollServer(const std::function<bool()> &condition) {
    QDeadlineTimer deadline(60'000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        ::usleep(20'000);
    }
    return true;
}

QImage grab(const QRect &area) {
    XImage *image = XGetImage(inputDisplay, DefaultRootWindow(inputDisplay), area.x(), area.y(),
                              uint(area.width()), uint(area.height()), AllPlanes, ZPixmap);
    if (!image)
        return {};
    QImage pixels(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(pixels.scanLine(y));
        for (int x = 0; x < area.width(); ++x)
            line[x] = 0xff000000 | QRgb(XGetPixel(image, x, y));
    }
    XDestroyImage(image);
    return pixels;
}

QRect screenArea() {
    return QRect(0, 0, DisplayWidth(inputDisplay, DefaultScreen(inputDisplay)),
                 DisplayHeight(inputDisplay, DefaultScreen(inputDisplay)));
}

// weston with its X11 back end, its window over the screen but for the last row, and its desktop one flat
// colour. Its socket goes into the test's runtime folder.
QByteArray startCompositor() {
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
    spawn({"weston", "--backend=x11-backend.so", "--socket=" + socket.toStdString(), "--use-pixman",
           "--width=" + std::to_string(screen.width()), "--height=" + std::to_string(screen.height()),
           "--config=" + config.toStdString()});
    if (!pollServer([&] {
            return QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + '/' + socket) &&
                   grab(QRect(screen.center(), QSize(1, 1))).pixel(0, 0) == waylandDesktop;
        }))
        fail("weston did not show its desktop");
    XTestFakeMotionEvent(inputDisplay, -1, screen.center().x(), screen.center().y(), CurrentTime);
    XSync(inputDisplay, False);
    return socket.toUtf8();
}

bool hasSelectionOwner(const char *selection) {
    return XGetSelectionOwner(inputDisplay, XInternAtom(inputDisplay, selection, False)) != 0;
}

// While it lives, errors of requests about windows that are gone meanwhile are ignored.
class IgnoredErrors {
public:
    IgnoredErrors()
        : m_previous(XSetErrorHandler([](Display *, XErrorEvent *) { return 0; })) {}
    ~IgnoredErrors() {
        XSync(inputDisplay, False);
        XSetErrorHandler(m_previous);
    }
    IgnoredErrors(const IgnoredErrors &) = delete;
    IgnoredErrors &operator=(const IgnoredErrors &) = delete;

private:
    XErrorHandler m_previous;
};

// The window a window property names; 0 when there is none, or the window is gone.
Window windowProperty(Window window, const char *name) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    bool found = false;
    {
        const IgnoredErrors ignored;
        found = XGetWindowProperty(inputDisplay, window, XInternAtom(inputDisplay, name, False), 0, 1, False,
                                   XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
                count == 1 && data;
    }
    const Window named = found ? *reinterpret_cast<const Window *>(data) : 0;
    if (data)
        XFree(data);
    return named;
}

// The window a running window manager names on the root names itself; that of one that ended is gone.
bool hasWindowManager() {
    const Window check = windowProperty(DefaultRootWindow(inputDisplay), "_NET_SUPPORTING_WM_CHECK");
    return check && windowProperty(check, "_NET_SUPPORTING_WM_CHECK") == check;
}

// A window manager names itself before it manages windows (openbox does): a window mapped now is managed
// once the window manager has given it its state. One that read the request while starting may leave it
// queued until another event comes (openbox does): a property of the root changes while it is awaited.
bool managesWindows() {
    const Window root = DefaultRootWindow(inputDisplay);
    const Window probe = XCreateSimpleWindow(inputDisplay, root, 0, 0, 16, 16, 0, 0, 0);
    XMapWindow(inputDisplay, probe);
    XSync(inputDisplay, False);
    const Atom state = XInternAtom(inputDisplay, "WM_STATE", False);
    const Atom wake = XInternAtom(inputDisplay, "_TOLVIN_TEST_WAKE", False);
    const bool managed = pollServer([&] {
        XChangeProperty(inputDisplay, root, wake, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&probe), 1);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        XGetWindowProperty(inputDisplay, probe, state, 0, 1, False, AnyPropertyType, &type, &format, &count,
                           &after, &data);
        if (data)
            XFree(data);
        return type != None;
    });
    XDeleteProperty(inputDisplay, root, wake);
    XDestroyWindow(inputDisplay, probe);
    XSync(inputDisplay, False);
    return managed;
}

unsigned int buttonNumber(Qt::MouseButton button) {
    switch (button) {
    case Qt::RightButton:
        return 3;
    case Qt::MiddleButton:
        return 2;
    default:
        return 1;
    }
}

KeySym keySym(Qt::Key key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return XK_0 + (key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Escape:
        return XK_Escape;
    case Qt::Key_F4:
        return XK_F4;
    case Qt::Key_Return:
        return XK_Return;
    case Qt::Key_Enter:
        return XK_KP_Enter;
    case Qt::Key_Tab:
        return XK_Tab;
    case Qt::Key_Backspace:
        return XK_BackSpace;
    case Qt::Key_Delete:
        return XK_Delete;
    case Qt::Key_Space:
        return XK_space;
    case Qt::Key_Slash:
        return XK_slash;
    case Qt::Key_Period:
        return XK_period;
    case Qt::Key_Minus:
        return XK_minus;
    case Qt::Key_Up:
        return XK_Up;
    case Qt::Key_Down:
        return XK_Down;
    case Qt::Key_Left:
        return XK_Left;
    case Qt::Key_Right:
        return XK_Right;
    default:
        qFatal("RealSession::key: no key symbol for Qt key %d", int(key));
    }
}

void sendKey(KeySym symbol, bool down) {
    XTestFakeKeyEvent(inputDisplay, XKeysymToKeycode(inputDisplay, symbol), down ? True : False, CurrentTime);
}

QPoint pointerPosition() {
    Window root = 0, child = 0;
    int x = 0, y = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    XQueryPointer(inputDisplay, DefaultRootWindow(inputDisplay), &root, &child, &x, &y, &windowX, &windowY,
                  &mask);
    return {x, y};
}

void flush() {
    XSync(inputDisplay, False);
}

// Sees the numbered marker client messages sent through the server (settle(), and the input thread of a
// drag, which cannot wait on the GUI thread's event loop while a drag runs its own).
class MarkerFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto *client = static_cast<const xcb_client_message_event_t *>(message);
        if (client->type != atom)
            return false;
        seen = qMax(seen.load(), client->data.data32[0]);
        return true;
    }
    Atom atom = 0;
    Window window = 0;
    std::atomic<quint32> sent = 0;
    std::atomic<quint32> seen = 0;
};

MarkerFilter *markerFilter = nullptr;

MarkerFilter &marker() {
    if (!markerFilter) {
        markerFilter = new MarkerFilter;
        markerFilter->atom = XInternAtom(inputDisplay, "_TOLVIN_TEST_SETTLE", False);
        QCoreApplication::instance()->installNativeEventFilter(markerFilter);
        auto *window = new QWindow;
        window->setFlags(Qt::Tool | Qt::FramelessWindowHint);
        window->create();
        markerFilter->window = Window(window->winId());
    }
    return *markerFilter;
}

// Sends the next marker on the connection, after what was sent on it before; gives its number.
quint32 sendMarker(Display *display) {
    const quint32 number = ++marker().sent;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = marker().window;
    event.xclient.message_type = marker().atom;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(number);
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XSync(display, False);
    return number;
}
pid_t trayHost = 0;

QByteArray startSessionBus() {
    return startAndReadFirstLine({"dbus-daemon", "--nofork",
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
        fail("cannot open the display");
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(inputDisplay, &event, &error, &major, &minor))
        fail("the server has no XTest");
    if (options.wayland) {
        ::setenv("WAYLAND_DISPLAY", startCompositor().constData(), 1);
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

void startTrayHost() {
    if (trayHost)
        return;
    trayHost = spawn({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height",
                      "24", "--SetDockType", "true", "--transparent", "false", "--tint", "0x303030"});
    if (!pollServer([] { return hasSelectionOwner("_NET_SYSTEM_TRAY_S0"); }))
        fail("trayer did not take the tray selection");
}

pid_t startProgram(const std::vector<std::string> &arguments) {
    return spawn(arguments);
}

Compositor startKWin(int scale) {
    const QString installed = QStandardPaths::findExecutable(QStringLiteral("kwin_wayland"));
    const QString copy = TestSandbox::makeFolder(QStringLiteral("kwin")) + QStringLiteral("/kwin_wayland");
    if (installed.isEmpty() || !QFile::copy(installed, copy))
        return {};
    TestSandbox::writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/kwinrc"),
                           "[Plugins]\nblurEnabled=true\n");
    static int started = 0;
    const QString socket = QStringLiteral("kwin-%1").arg(started++);
    // Neither a client of the session's compositor nor of its X server; its screenshots are the test's.
    std::vector<std::string> command{"env", "--unset=WAYLAND_DISPLAY", "--unset=DISPLAY",
                                     "--unset=QT_QPA_PLATFORM", "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1"};
    command.insert(command.end(), {copy.toStdString(), "--virtual", "--socket", socket.toStdString(),
                                   "--width", "1280", "--height", "800", "--scale", std::to_string(scale)});
    command.insert(command.end(), {"--no-lockscreen", "--no-global-shortcuts", "--no-kactivities"});
    const pid_t pid = spawn(command);
    bool exited = false;
    if (!waitFor(
            [&] {
                exited = ::waitpid(pid, nullptr, WNOHANG) == pid;
                return exited || !waylandGlobals(socket).isEmpty();
            },
            60'000) ||
        exited) {
        if (exited)
            std::erase(children().pids, pid);
        else
            stopProgram(pid);
        return {};
    }
    return {pid, socket};
}

QImage grabKWinScreen() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {};
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.KWin"), QStringLiteral("/org/kde/KWin/ScreenShot2"),
        QStringLiteral("org.kde.KWin.ScreenShot2"), QStringLiteral("CaptureWorkspace"));
    call << QVariantMap() << QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]));
    ::close(fds[1]);
    const QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call);
    // KWin answers with the picture's layout and writes its pixels into the pipe, once it has drawn its
    // next frame.
    QByteArray pixels;
    qsizetype size = -1;
    QVariantMap layout;
    QDeadlineTimer deadline(15'000);
    while (size < 0 || pixels.size() < size) {
        if (deadline.hasExpired())
            break;
        QCoreApplication::processEvents();
        if (size < 0 && pending.isFinished()) {
            layout = QDBusReply<QVariantMap>(pending).value();
            size = qsizetype(layout.value(QStringLiteral("stride")).toInt()) *
                   layout.value(QStringLiteral("height")).toInt();
            if (size <= 0)
                break;
        }
        pollfd readable{fds[0], POLLIN, 0};
        if (::poll(&readable, 1, 20) <= 0)
            continue;
        char chunk[65536];
        const ssize_t got = ::read(fds[0], chunk, sizeof chunk);
        if (got <= 0)
            break;
        pixels.append(chunk, got);
    }
    ::close(fds[0]);
    if (size <= 0 || pixels.size() < size)
        return {};
    return QImage(reinterpret_cast<const uchar *>(pixels.constData()),
                  layout.value(QStringLiteral("width")).toInt(),
                  layout.value(QStringLiteral("height")).toInt(),
                  layout.value(QStringLiteral("stride")).toInt(),
                  QImage::Format(layout.value(QStringLiteral("format")).toInt()))
        .convertToFormat(QImage::Format_RGB32);
}

QStringList waylandGlobals(const QString &socket) {
    wl_display *display = wl_display_connect(QFile::encodeName(socket).constData());
    if (!display)
        return {};
    QStringList interfaces;
    static const wl_registry_listener listener = {
        .global = [](void *data, wl_registry *, uint32_t, const char *interface,
                     uint32_t) { *static_cast<QStringList *>(data) << QString::fromUtf8(interface); },
        .global_remove = [](void *, wl_registry *, uint32_t) {},
    };
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &interfaces);
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return interfaces;
}

QImage windowIcon(const QWidget *window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    const Atom icon = XInternAtom(inputDisplay, "_NET_WM_ICON", False);
    if (XGetWindowProperty(inputDisplay, Window(window->winId()), icon, 0, 1 << 20, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) != Success ||
        !data)
        return {};
    // Width, height, then as many ARGB pixels, one image after another; Xlib hands out 32-bit items as longs.
    const auto *items = reinterpret_cast<const unsigned long *>(data);
    QImage largest;
    for (unsigned long at = 0; at + 2 <= count;) {
        const auto width = int(items[at]);
        const auto height = int(items[at + 1]);
        at += 2;
        if (width <= 0 || height <= 0 || at + ulong(width) * ulong(height) > count)
            break;
        if (width > largest.width()) {
            largest = QImage(width, height, QImage::Format_ARGB32);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    largest.setPixel(x, y, QRgb(items[at + ulong(y) * ulong(width) + ulong(x)]));
        }
        at += ulong(width) * ulong(height);
    }
    XFree(data);
    return largest;
}

OtherWindow startOtherWindow(const QRect &area) {
    static int started = 0;
    const QString log =
        TestSandbox::makeFolder(QStringLiteral("other-window-%1").arg(++started)) + QStringLiteral("/log");
    qputenv("TOLVIN_KEY_LOG", QFile::encodeName(log));
    const pid_t pid = spawn({TOLVIN_KEY_WINDOW, std::to_string(area.x()), std::to_string(area.y()),
                             std::to_string(area.width()), std::to_string(area.height())});
    if (!waitFor([&] { return TestSandbox::readFile(log).startsWith("ready\n"); })) {
        stopProgram(pid);
        return {};
    }
    return {pid, log};
}

namespace {
pid_t windowManager = 0;
// The window manager the case started last, which names its failure screenshot.
QString windowManagerName;
} // namespace

void markEveryWindow() {
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(inputDisplay, DefaultRootWindow(inputDisplay), &root, &parent, &children, &count))
        return;
    const Atom mark = XInternAtom(inputDisplay, "_TOLVIN_TEST_MARK", False);
    const long value = 1;
    {
        const IgnoredErrors ignored;
        for (unsigned int i = 0; i < count; ++i)
            XChangeProperty(inputDisplay, children[i], mark, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(&value), 1);
        XSync(inputDisplay, False);
    }
    if (children)
        XFree(children);
}

quint64 activeWindowId() {
    return windowProperty(DefaultRootWindow(inputDisplay), "_NET_ACTIVE_WINDOW");
}

quint64 inputFocus() {
    Window focus = 0;
    int revertTo = 0;
    XGetInputFocus(inputDisplay, &focus, &revertTo);
    return focus;
}

QRect windowArea(quint64 window) {
    XWindowAttributes attributes{};
    Window child = 0;
    int x = 0, y = 0;
    const IgnoredErrors ignored;
    if (window <= PointerRoot || !XGetWindowAttributes(inputDisplay, window, &attributes) ||
        attributes.map_state != IsViewable ||
        !XTranslateCoordinates(inputDisplay, window, DefaultRootWindow(inputDisplay), 0, 0, &x, &y, &child))
        return {};
    return QRect(x, y, attributes.width, attributes.height);
}

QRect activeWindow() {
    return windowArea(activeWindowId());
}

void nameActiveWindow(quint64 window) {
    const Window root = DefaultRootWindow(inputDisplay);
    const Atom atom = XInternAtom(inputDisplay, "_NET_ACTIVE_WINDOW", False);
    if (window) {
        const auto value = Window(window);
        XChangeProperty(inputDisplay, root, atom, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&value), 1);
    } else {
        XDeleteProperty(inputDisplay, root, atom);
    }
    flush();
}

void nameCurrentDesktop(int number) {
    const auto value = long(number);
    XChangeProperty(inputDisplay, DefaultRootWindow(inputDisplay),
                    XInternAtom(inputDisplay, "_NET_CURRENT_DESKTOP", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(&value), 1);
    flush();
}

quint64 goneWindow() {
    const Window window =
        XCreateSimpleWindow(inputDisplay, DefaultRootWindow(inputDisplay), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(inputDisplay, window);
    flush();
    return window;
}

void startWindowManager(WindowManager which) {
    stopWindowManager();
    const std::vector<std::string> command = WindowManagerCommand::of(which);
    windowManager = spawn(command);
    if (!pollServer(hasWindowManager) || !managesWindows())
        fail("the window manager did not start");
    windowManagerName = WindowManagerCommand::program(command);
}

void stopWindowManager() {
    if (!windowManager)
        return;
    stopProgram(windowManager);
    windowManager = 0;
    if (!pollServer([] { return !hasWindowManager(); }))
        fail("the window manager did not end");
}

void stopProgram(pid_t pid) {
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    std::erase(children().pids, pid);
}

void stopTrayHost() {
    if (!trayHost)
        return;
    stopProgram(trayHost);
    trayHost = 0;
    if (!pollServer([] { return !hasSelectionOwner("_NET_SYSTEM_TRAY_S0"); }))
        fail("the tray selection outlived trayer");
}

void moveTo(const QPoint &global) {
    XTestFakeMotionEvent(inputDisplay, -1, global.x(), global.y(), CurrentTime);
    flush();
}

namespace {
// When the last key went to the server.
QElapsedTimer lastKey;
} // namespace

void press(Qt::MouseButton button) {
    // Presses come at a person's pace: never closer than a tenth of a second to a press or a key, and two
    // at one spot not within the double-click interval (that would make a double click).
    static QElapsedTimer lastPress;
    static QPoint lastPosition;
    static Qt::MouseButton lastButton = Qt::NoButton;
    const QPoint position = pointerPosition();
    const QStyleHints *hints = QGuiApplication::styleHints();
    const QPoint distance = position - lastPosition;
    qint64 interval = 100;
    if (button == lastButton &&
        qMax(qAbs(distance.x()), qAbs(distance.y())) <= hints->mouseDoubleClickDistance())
        interval = hints->mouseDoubleClickInterval() + 50;
    if (lastPress.isValid())
        waitFor([&] { return lastPress.elapsed() > interval; }, int(interval) + 1000);
    if (lastKey.isValid())
        waitFor([] { return lastKey.elapsed() > 100; }, 1100);
    lastPosition = position;
    lastButton = button;
    XTestFakeButtonEvent(inputDisplay, buttonNumber(button), True, CurrentTime);
    flush();
    // The server has stamped the press by now: the next one is timed from here.
    lastPress.start();
}

void release(Qt::MouseButton button) {
    XTestFakeButtonEvent(inputDisplay, buttonNumber(button), False, CurrentTime);
    flush();
}

void click(const QPoint &global, Qt::MouseButton button) {
    moveTo(global);
    settle();
    press(button);
    release(button);
    settle();
}

void drag(const QPoint &from, const QPoint &to, int steps, const std::function<void()> &whileHeld) {
    moveTo(from);
    settle();
    press(Qt::LeftButton);
    settle();
    // Once the drag has started, the GUI thread runs the drag's own event loop until the release: the
    // moves come from a thread of their own, on a connection of their own, each one handled by Qt before
    // the next.
    std::atomic<bool> held = false;
    std::atomic<bool> done = false;
    std::thread input([&] {
        Display *display = XOpenDisplay(DisplayString(inputDisplay));
        const auto handled = [display] {
            const quint32 number = sendMarker(display);
            QDeadlineTimer deadline(30'000);
            while (marker().seen < number && !deadline.hasExpired())
                ::usleep(2'000);
        };
        for (int step = 1; step <= steps; ++step) {
            const QPoint at = from + (to - from) * step / steps;
            XTestFakeMotionEvent(display, -1, at.x(), at.y(), CurrentTime);
            handled();
        }
        if (whileHeld) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [&] {
                    whileHeld();
                    held = true;
                },
                Qt::QueuedConnection);
            QDeadlineTimer deadline(30'000);
            while (!held && !deadline.hasExpired())
                ::usleep(2'000);
        }
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        handled();
        XCloseDisplay(display);
        done = true;
    });
    waitFor([&] { return done.load(); }, 120'000);
    input.join();
    settle();
}

void key(Qt::Key key, Qt::KeyboardModifiers modifiers, const std::function<void()> &whileHeld) {
    const std::pair<Qt::KeyboardModifier, KeySym> held[] = {
        {Qt::ControlModifier, XK_Control_L}, {Qt::ShiftModifier, XK_Shift_L}, {Qt::AltModifier, XK_Alt_L}};
    for (const auto &[modifier, symbol] : held) {
        if (modifiers & modifier)
            sendKey(symbol, true);
    }
    sendKey(keySym(key), true);
    sendKey(keySym(key), false);
    if (whileHeld) {
        flush();
        whileHeld();
    }
    for (const auto &[modifier, symbol] : held) {
        if (modifiers & modifier)
            sendKey(symbol, false);
    }
    flush();
    lastKey.start();
    settle();
}

void type(const QString &text) {
    for (const QChar character : text) {
        const QChar upper = character.toUpper();
        if (character == ' ' || character == '/' || character == '.' || character == '-')
            key(Qt::Key(character.unicode()));
        else if ((upper >= 'A' && upper <= 'Z') || (upper >= '0' && upper <= '9'))
            key(Qt::Key(upper.unicode()), character.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
        else
            qFatal("RealSession::type: cannot type %s", qPrintable(QString(character)));
    }
}

bool clickShown(const AppFixture &app, const QString &name) {
    QWidget *widget = nullptr;
    if (!waitFor([&] { return (widget = app.shownInPopover(name)) && app.content()->slideOffset() == 0; }))
        return false;
    click(widget);
    return true;
}

bool chooseFromMenu(const QString &text) {
    QMenu *menu = nullptr;
    waitFor([&] {
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return menu && menu->isVisible();
    });
    if (!menu)
        return false;
    for (QAction *action : menu->actions()) {
        if (action->text() == text) {
            click(menu->mapToGlobal(menu->actionGeometry(action).center()));
            return true;
        }
    }
    return false;
}

QPoint centreOf(const QWidget *widget) {
    return widget->mapToGlobal(widget->rect().center());
}

void click(const QWidget *widget, Qt::MouseButton button) {
    click(centreOf(widget), button);
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void settle() {
    if (onWayland) {
        flush();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return;
    }
    // The server delivers a client's events in order: once a marker sent after the input has reached
    // Qt, so has everything the input caused.
    const quint32 number = sendMarker(inputDisplay);
    if (!waitFor([number] { return marker().seen >= number; }, 30'000))
        qWarning("RealSession::settle: the marker never arrived");
    // What the input posted (queued calls, deferred layouts) runs too.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // And the server has handled what the application sent in answer, to itself or to other programs
    // (a drag's status to its source, say), before any input that follows.
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_connection_t *connection = x11->connection();
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
}

QStringList mappedGLDrivers(pid_t pid) {
    QFile maps(pid ? QStringLiteral("/proc/%1/maps").arg(pid) : QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no map of process %1)").arg(pid)};
    static const QRegularExpression driver(QStringLiteral(
        "/(libEGL_[^/]*|[^/]*_dri\\.so[^/]*|libgallium[^/]*|libLLVM[^/]*|libwayland-egl[^/]*)$"));
    QStringList found;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QRegularExpressionMatch match = driver.match(QString::fromUtf8(line));
        if (match.hasMatch() && !found.contains(match.captured(1)))
            found.append(match.captured(1));
    }
    return found;
}

bool startWaitingForATray(AppFixture &app) {
    app.delegate()->setTrayHostWait(std::chrono::hours(1));
    app.start();
    settle();
    return !anyWindowShows();
}

bool endTheWaitForATray(AppFixture &app) {
    app.delegate()->setTrayHostWait(std::chrono::milliseconds(0));
    return waitFor([&app] { return app.popoverIsOpen(); }) && app.popover()->mode() == Popover::Mode::Window;
}

bool anyWindowShows() {
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [](const QWidget *window) { return window->isVisible(); });
}

QRect trayIconGeometry(const QSystemTrayIcon *icon) {
    // The icon is ready for clicks once the tray host has embedded its window, mapped it and laid it out
    // (while it makes room the icon passes through places partly off the screen): the server says where
    // it is and that it is viewable, and it is seen drawn there.
    const auto drawnAt = [](const QRect &geometry) {
        QScreen *screen = QGuiApplication::primaryScreen();
        if (!screen)
            return false;
        const QImage image =
            screen->grabWindow(0, geometry.x(), geometry.y(), geometry.width(), geometry.height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != image.pixel(0, 0))
                    return true;
            }
        }
        return false;
    };
    const auto embedded = [icon, &drawnAt]() -> QRect {
        const QRect geometry = icon->geometry();
        if (!geometry.isValid())
            return {};
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (const QWidget *window : windows) {
            if (qstrcmp(window->metaObject()->className(), "QSystemTrayIconSys") != 0 || !window->isVisible())
                continue;
            XWindowAttributes attributes{};
            Window child = 0;
            int x = 0, y = 0;
            if (XGetWindowAttributes(inputDisplay, Window(window->winId()), &attributes) &&
                attributes.map_state == IsViewable &&
                XTranslateCoordinates(inputDisplay, Window(window->winId()), DefaultRootWindow(inputDisplay),
                                      0, 0, &x, &y, &child) &&
                attributes.root != Window(window->winId())) {
                const QRect placed(QPoint(x, y), QSize(attributes.width, attributes.height));
                const QRect screen(0, 0, DisplayWidth(inputDisplay, DefaultScreen(inputDisplay)),
                                   DisplayHeight(inputDisplay, DefaultScreen(inputDisplay)));
                if (x > 0 && screen.contains(placed) && drawnAt(placed))
                    return placed;
            }
        }
        return {};
    };
    // The tray host can still move the icon by a pixel or two after it first shows it there: a place
    // counts once it holds across a round trip through the server.
    QRect geometry;
    const bool held = waitFor([&] {
        const QRect placed = embedded();
        if (placed.isEmpty())
            return false;
        if (placed == geometry)
            return true;
        geometry = placed;
        settle();
        return false;
    });
    return held ? geometry : QRect();
}

QImage grabScreen() {
    return grab(screenArea());
}

QString screenshot(const QString &name, const QImage &screen) {
    const QString folder = QStringLiteral(TOLVIN_SCREENS_DIR);
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/session-") + name + QStringLiteral(".png");
    const bool saved = screen.save(path, "PNG");
    std::printf("%s: %s\n", saved ? "Screenshot" : "Screenshot failed", qPrintable(path));
    std::fflush(stdout);
    return saved ? path : QString();
}

void screenshotIfFailed() {
    const QString windowManagerOfCase = std::exchange(windowManagerName, QString());
    if (!QTest::currentTestFailed())
        return;
    QString name = QString::fromLatin1(QTest::currentTestFunction());
    if (const char *tag = QTest::currentDataTag())
        name += '-' + QString::fromUtf8(tag);
    if (!windowManagerOfCase.isEmpty())
        name += '-' + windowManagerOfCase;
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("_"));
    screenshot(name);
}

} // namespace RealSession
