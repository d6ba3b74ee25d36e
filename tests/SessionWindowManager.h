#pragma once

#include <QString>

// The window manager of the test session.
namespace RealSession {

// Window managers a case can run under. icewm runs without its task bar, so that its tray leaves the tray
// selection to trayer. metacity and xfwm4 keep a window that maps from a program the user did
// not click behind the one that has the keyboard. kwin needs the session bus.
enum class WindowManager { Openbox, Icewm, Metacity, Xfwm4, Fluxbox, KWin };

// Starts a window manager and waits until it manages windows; ends it again (the windows it framed stay,
// unframed).
void startWindowManager(WindowManager windowManager);
void stopWindowManager();

// The program of the window manager started last, which names a case's failure screenshot; empty again
// afterwards, for the next case.
QString takeStartedWindowManager();

} // namespace RealSession
