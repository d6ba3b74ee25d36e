/*
 * Starts a headless KWin on a new Wayland socket and reads its screen over D-Bus. startKWin copies
 * the installed binary into the sandbox, turns blur on in kwinrc, and launches the copy without
 * the session's display variables. It then polls waylandGlobals until the socket lists globals or
 * the program ends. grabKWinScreen hands one end of a pipe to the screenshot call, reads the
 * reply's layout, collects pixels until the expected byte count arrives, and wraps them as an
 * image.
 */
#include "SessionCompositors.h"

#include "SessionInput.h"
#include "SessionPrograms.h"
#include "TestSandbox.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <wayland-client.h>

namespace RealSession {

Compositor startKWin(int scale) {
    const QString installed = QStandardPaths::findExecutable(QStringLiteral("kwin_wayland"));
    const QString copy = TestSandbox::makeFolder(QStringLiteral("kwin")) + QStringLiteral("/kwin_wayland");
    if (installed.isEmpty() || !QFile::copy(installed, copy))
        return {};
    TestSandbox::writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/kwinrc"),
                           "[Plugins]\nblurEnabled=true\n");
    static int started = 0;
    // The static counter gives each start in one run a new socket name: kwin-0, then kwin-1, and
    // so on.
    const QString socket = QStringLiteral("kwin-%1").arg(started++);
    // Neither a client of the session's compositor nor of its X server; its screenshots are the test's.
    std::vector<std::string> command{"env", "--unset=WAYLAND_DISPLAY", "--unset=DISPLAY",
                                     "--unset=QT_QPA_PLATFORM", "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1"};
    command.insert(command.end(), {copy.toStdString(), "--virtual", "--socket", socket.toStdString(),
                                   "--width", "1280", "--height", "800", "--scale", std::to_string(scale)});
    command.insert(command.end(), {"--no-lockscreen", "--no-global-shortcuts", "--no-kactivities"});
    const pid_t pid = startProgram(command);
    bool exited = false;
    // This waits up to 60 seconds. exited tells a KWin that died apart from one that never
    // answered, and only one still running is stopped.
    if (!waitFor(
            [&] {
                exited = programEnded(pid);
                return exited || !waylandGlobals(socket).isEmpty();
            },
            60'000) ||
        exited) {
        if (!exited)
            stopProgram(pid);
        return {};
    }
    return {pid, socket};
}

QImage grabKWinScreen() {
    int fds[2];
    // O_CLOEXEC keeps the pipe out of programs started later.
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
    // -1 marks that the reply, and with it the byte count, has not arrived yet.
    qsizetype size = -1;
    QVariantMap layout;
    QDeadlineTimer deadline(15'000);
    while (size < 0 || pixels.size() < size) {
        if (deadline.hasExpired())
            break;
        QCoreApplication::processEvents();
        if (size < 0 && pending.isFinished()) {
            layout = QDBusReply<QVariantMap>(pending).value();
            // The byte count is stride times height: 5120 times 800 gives 4,096,000 bytes for a
            // 1280x800 output at 4 bytes a pixel.
            size = qsizetype(layout.value(QStringLiteral("stride")).toInt()) *
                   layout.value(QStringLiteral("height")).toInt();
            // A failed reply gives an empty layout and so a size of 0, which ends the wait.
            if (size <= 0)
                break;
        }
        pollfd readable{fds[0], POLLIN, 0};
        // The 20 ms poll lets events keep being processed while KWin has not written yet.
        if (::poll(&readable, 1, 20) <= 0)
            continue;
        char chunk[65536];
        const ssize_t got = ::read(fds[0], chunk, sizeof chunk);
        // 0 means the writer closed and a negative value is an error; either way a short buffer
        // then yields a null image.
        if (got <= 0)
            break;
        pixels.append(chunk, got);
    }
    ::close(fds[0]);
    if (size <= 0 || pixels.size() < size)
        return {};
    // The pixel format is taken as the QImage::Format number that the layout gives.
    return QImage(reinterpret_cast<const uchar *>(pixels.constData()),
                  layout.value(QStringLiteral("width")).toInt(),
                  layout.value(QStringLiteral("height")).toInt(),
                  layout.value(QStringLiteral("stride")).toInt(),
                  QImage::Format(layout.value(QStringLiteral("format")).toInt()))
        .convertToFormat(QImage::Format_RGB32);
}

QStringList waylandGlobals(const QString &socket) {
    // A bare socket name is looked up in the runtime folder.
    wl_display *display = wl_display_connect(QFile::encodeName(socket).constData());
    if (!display)
        return {};
    QStringList interfaces;
    // The listener adds each announced global's interface name to the list passed as data, and
    // ignores removals.
    static const wl_registry_listener listener = {
        .global = [](void *data, wl_registry *, uint32_t, const char *interface,
                     uint32_t) { *static_cast<QStringList *>(data) << QString::fromUtf8(interface); },
        .global_remove = [](void *, wl_registry *, uint32_t) {},
    };
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &interfaces);
    // The compositor announces all current globals before it answers the roundtrip, so the list is
    // complete after this.
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return interfaces;
}

} // namespace RealSession
