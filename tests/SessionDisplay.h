#pragma once

#include <QImage>
#include <QRect>

#include <functional>

#include <X11/Xlib.h>

// The test's own connection to the session's X server, through which the RealSession files send input and
// read windows. It brings Xlib's names along (None, Bool, Status...): only code that talks to the server
// itself includes it, after Qt's headers.
namespace RealSession {

// Open once start() has started the server.
inline Display *inputDisplay = nullptr;
// Whether the application runs on the session's Wayland compositor.
inline bool onWayland = false;

// While it lives, errors of requests about windows that are gone meanwhile are ignored.
class IgnoredErrors {
public:
    IgnoredErrors();
    ~IgnoredErrors();
    IgnoredErrors(const IgnoredErrors &) = delete;
    IgnoredErrors &operator=(const IgnoredErrors &) = delete;

private:
    XErrorHandler m_previous;
};

// Polls the X server until the condition holds; false at the deadline.
bool pollServer(const std::function<bool()> &condition);

// The window a window property names; 0 when there is none, or the window is gone.
Window windowProperty(Window window, const char *name);

bool hasSelectionOwner(const char *selection);

// Waits until the server has handled everything sent on the connection.
void flush();

QRect screenArea();
// What the server shows in an area of the screen, read on the connection given; null when it gives nothing.
QImage grab(Display *display, const QRect &area);

} // namespace RealSession
