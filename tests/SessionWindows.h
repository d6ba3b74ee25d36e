#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <sys/types.h>

class QWidget;

// Windows of the test session as the X server and window managers see them.
namespace RealSession {

// Another program's window (tests/helpers/key_window) over otherWindowArea, or the area given (a window
// manager frames it there): it takes the keyboard focus when it shows and logs what it gets ("ready", then
// a line per key and "click N" per press of button N).
inline constexpr QRect otherWindowArea{60, 400, 400, 200};
struct OtherWindow {
    pid_t pid = 0;
    QString log;
};
// Starts it and waits until it shows; pid is 0 when it never does. Ends with stopProgram().
OtherWindow startOtherWindow(const QRect &area = otherWindowArea);

// The window that the window manager says is the active one (_NET_ACTIVE_WINDOW), 0 when it says none
// is, and where it is (empty when none is).
quint64 activeWindowId();
QRect activeWindow();
// Names the active window on the root window, as a window manager does; 0 takes the name away again, as
// where none runs. goneWindow() is a window that was made and destroyed again.
void nameActiveWindow(quint64 window);
quint64 goneWindow();
// Names the workspace shown (_NET_CURRENT_DESKTOP) on the root window, as a window manager does when it
// switches, without anything hiding the windows of the one left.
void nameCurrentDesktop(int number);
// The window that has the keyboard as the X server sees it (or PointerRoot, 1), and where a window is
// (empty for none that shows).
quint64 inputFocus();
QRect windowArea(quint64 window);

// Writes a property of its own on every window of the screen, as a window manager may do on windows it
// does not manage (kwin does).
void markEveryWindow();

// The largest image of a window's icon as the X server holds it for window managers and task lists
// (_NET_WM_ICON); null when the window has none.
QImage windowIcon(const QWidget *window);

} // namespace RealSession
