/*
 * Helpers for tests that drive the real X session: they start another program's window and wait
 * for its log to report it shown, read and write the root-window properties a window manager
 * keeps, ask the X server where a window is and which one has the focus, and read a widget's icon
 * property. X calls go through inputDisplay. The writes tests check afterwards end with flush(),
 * so the requests have gone out before the next step.
 */
#include "SessionWindows.h"

#include "SessionInput.h"
#include "SessionPrograms.h"
#include "TestSandbox.h"

#include <QFile>
#include <QWidget>

#include "SessionDisplay.h"
#include <X11/Xatom.h>

namespace RealSession {

OtherWindow startOtherWindow(const QRect &area) {
    // Numbers the folders in start order, e.g. other-window-1 then other-window-2, so that several
    // windows in one run keep separate logs.
    static int started = 0;
    const QString log =
        TestSandbox::makeFolder(QStringLiteral("other-window-%1").arg(++started)) + QStringLiteral("/log");
    // Set before startProgram, so that the started program finds where to log in its environment.
    qputenv("TOLVIN_KEY_LOG", QFile::encodeName(log));
    const pid_t pid = startProgram({TOLVIN_KEY_WINDOW, std::to_string(area.x()), std::to_string(area.y()),
                                    std::to_string(area.width()), std::to_string(area.height())});
    // The helper's first line is "ready" once it shows. A window that never shows is stopped, and
    // an empty OtherWindow with pid 0 is returned.
    if (!waitFor([&] { return TestSandbox::readFile(log).startsWith("ready\n"); })) {
        stopProgram(pid);
        return {};
    }
    return {pid, log};
}

void markEveryWindow() {
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    // When the tree cannot be read, nothing is marked and nothing needs freeing.
    if (!XQueryTree(inputDisplay, DefaultRootWindow(inputDisplay), &root, &parent, &children, &count))
        return;
    const Atom mark = XInternAtom(inputDisplay, "_TOLVIN_TEST_MARK", False);
    const long value = 1;
    {
        // A child may be destroyed between XQueryTree and XChangeProperty. XSync runs inside this
        // scope, so the replies to every change, errors included, come back while ignored is
        // alive.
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
    // revertTo is dropped. The focus may be None (0) or PointerRoot (1), and both are returned as
    // they are.
    XGetInputFocus(inputDisplay, &focus, &revertTo);
    return focus;
}

QRect windowArea(quint64 window) {
    XWindowAttributes attributes{};
    Window child = 0;
    int x = 0, y = 0;
    const IgnoredErrors ignored;
    // Values up to PointerRoot are not windows. A window whose attributes cannot be read, or that
    // is not viewable, gives an empty rect.
    if (window <= PointerRoot || !XGetWindowAttributes(inputDisplay, window, &attributes) ||
        attributes.map_state != IsViewable ||
        !XTranslateCoordinates(inputDisplay, window, DefaultRootWindow(inputDisplay), 0, 0, &x, &y, &child))
        return {};
    // x and y are the top-left corner in root coordinates; XWindowAttributes gives the size inside
    // the border.
    return QRect(x, y, attributes.width, attributes.height);
}

QRect activeWindow() {
    return windowArea(activeWindowId());
}

void nameActiveWindow(quint64 window) {
    const Window root = DefaultRootWindow(inputDisplay);
    const Atom atom = XInternAtom(inputDisplay, "_NET_ACTIVE_WINDOW", False);
    // Zero deletes the property instead of storing window 0, which leaves the root as it is when
    // no window manager runs.
    if (window) {
        // Xlib passes format-32 data as longs, so the id is held in a Window-sized value before
        // its address is given.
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
    // The returned id belongs to a window created and destroyed at once. flush() sends both
    // requests, so the server already knows the window is gone when a test names it.
    const Window window =
        XCreateSimpleWindow(inputDisplay, DefaultRootWindow(inputDisplay), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(inputDisplay, window);
    flush();
    return window;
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
    // The largest image is chosen by width; an image of equal width keeps the earlier one.
    QImage largest;
    // Each image needs a two-item header. Example: count 2+16*16+2+32*32 gives two images, and the
    // 32-wide one is kept. A size whose pixels run past count ends the reading.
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
    // largest owns its own pixel buffer, made by QImage(width, height, ...), so the property data
    // can be freed before returning.
    XFree(data);
    return largest;
}

} // namespace RealSession
