/*
 * Helpers over the shared inputDisplay connection for reading windows, selections and screen
 * contents, plus a scope that ignores X errors. IgnoredErrors swaps Xlib's error handler for one
 * that returns 0, and restores the previous one only after an XSync. That way, errors from
 * requests made inside the scope reach the ignoring handler. grab reads from whichever connection
 * it is given and copies pixels one by one into an opaque RGB32 image.
 */
#include <QDeadlineTimer>

#include <unistd.h>

#include "SessionDisplay.h"
#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace RealSession {

IgnoredErrors::IgnoredErrors()
    : m_previous(XSetErrorHandler([](Display *, XErrorEvent *) { return 0; })) {}

IgnoredErrors::~IgnoredErrors() {
    // Xlib reports errors asynchronously. Without this sync, an error from a request made in the
    // scope could reach the restored handler.
    XSync(inputDisplay, False);
    XSetErrorHandler(m_previous);
}

bool pollServer(const std::function<bool()> &condition) {
    QDeadlineTimer deadline(60'000);
    // This checks every 20 ms and sleeps in between without processing Qt events.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        ::usleep(20'000);
    }
    return true;
}

Window windowProperty(Window window, const char *name) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    bool found = false;
    {
        const IgnoredErrors ignored;
        // One 32-bit item of type WINDOW is read. A missing property, a wrong type or a vanished
        // window leaves found false, and any error is swallowed by the scope.
        found = XGetWindowProperty(inputDisplay, window, XInternAtom(inputDisplay, name, False), 0, 1, False,
                                   XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
                count == 1 && data;
    }
    // Xlib hands format-32 data back as longs, which is the size Window has.
    const Window named = found ? *reinterpret_cast<const Window *>(data) : 0;
    // The data is freed even when it was the wrong shape.
    if (data)
        XFree(data);
    return named;
}

bool hasSelectionOwner(const char *selection) {
    return XGetSelectionOwner(inputDisplay, XInternAtom(inputDisplay, selection, False)) != 0;
}

void flush() {
    XSync(inputDisplay, False);
}

QRect screenArea() {
    return QRect(0, 0, DisplayWidth(inputDisplay, DefaultScreen(inputDisplay)),
                 DisplayHeight(inputDisplay, DefaultScreen(inputDisplay)));
}

QImage grab(Display *display, const QRect &area) {
    XImage *image = XGetImage(display, DefaultRootWindow(display), area.x(), area.y(), uint(area.width()),
                              uint(area.height()), AllPlanes, ZPixmap);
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

} // namespace RealSession
