#pragma once

#include "TestSandbox.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

class AppFixture;
class QSystemTrayIcon;
class QWidget;

// A real X session for the test process: its own Xvfb (display number chosen by the server), optionally a
// tray host and a window manager, input only through XTest, and a picture of the whole screen when a case
// fails. Everything it started ends with the process.
namespace RealSession {

// Window managers a case can run under. icewm runs without its task bar, so that its tray leaves the tray
// selection to trayer. metacity and xfwm4 keep a window that maps from a program the user did
// not click behind the one that has the keyboard. kwin needs the session bus.
enum class WindowManager { Openbox, Icewm, Metacity, Xfwm4, Fluxbox, KWin };

struct Options {
    bool trayHost = true;       // trayer, an XEmbed system tray along the top edge
    bool windowManager = false; // openbox
    // A private session bus (dbus-daemon) instead of none, for trays the test plays over D-Bus.
    bool sessionBus = false;
    // A Wayland compositor (weston) in a window over the whole screen, and the application on Qt's
    // Wayland plugin: input still goes through the X server, into the compositor's window. Nothing tells
    // when the compositor has passed input on: cases wait for what the input does.
    bool wayland = false;
};

// Starts the session and points the process at it (DISPLAY, the xcb platform or Wayland, a private
// session bus or none); call before QApplication exists. Exits the process when the session cannot start.
void start(const Options &options = {});

// The colour of the compositor's desktop, where no window covers it.
inline constexpr QRgb waylandDesktop = 0xff204060;

// Starts a program of the session (a client of the compositor, say), which ends with the test, and ends
// it again.
pid_t startProgram(const std::vector<std::string> &arguments);
void stopProgram(pid_t pid);

// KWin as a second Wayland compositor of the session, headless (one virtual output of 1280 x 800 at a
// scale, drawn with Mesa's OpenGL in software), with its blur on (KWin leaves it off on a software renderer).
// Its packaged binary has a file capability that keeps it from starting here; a plain copy of it starts.
struct Compositor {
    pid_t pid = 0;  // ends with stopProgram()
    QString socket; // in the runtime folder; empty where KWin cannot start
};
// Starts it and waits until it answers on its socket.
Compositor startKWin(int scale = 1);
// What KWin's output shows, read through its screenshot interface on the session bus; null when it gives
// nothing.
QImage grabKWinScreen();

// The interfaces of the globals that the Wayland compositor on a socket of the runtime folder offers;
// empty when none answers there.
QStringList waylandGlobals(const QString &socket);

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

// Starts a window manager and waits until it manages windows; ends it again (the windows it framed stay,
// unframed).
void startWindowManager(WindowManager windowManager);
void stopWindowManager();

// Starts the XEmbed tray host (trayer) unless it runs and waits until it holds the tray selection; ends it
// again.
void startTrayHost();
void stopTrayHost();

// Pointer and keys, through the X server.
void moveTo(const QPoint &global);
void press(Qt::MouseButton button = Qt::LeftButton);
void release(Qt::MouseButton button = Qt::LeftButton);
void click(const QPoint &global, Qt::MouseButton button = Qt::LeftButton);
// Presses at from, moves to to in steps (so that drag thresholds are crossed in between), releases. A
// drag the move starts runs its own event loop: whileHeld runs there, at the end, before the release.
void drag(const QPoint &from, const QPoint &to, int steps = 16, const std::function<void()> &whileHeld = {});
// whileHeld runs after the key, before the modifiers are let go.
void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
         const std::function<void()> &whileHeld = {});
// Types letters, digits, spaces and / . -
void type(const QString &text);

// The middle of a widget on the screen.
QPoint centreOf(const QWidget *widget);
void click(const QWidget *widget, Qt::MouseButton button = Qt::LeftButton);

// Clicks the shown widget of that name in the application's popover once its screen has come to rest (a
// screen that slides in is clicked where it stops); false when none shows.
bool clickShown(const AppFixture &app, const QString &name);

// Waits for a menu to open and clicks its item with the given text; false when there is no such item.
bool chooseFromMenu(const QString &text);

// Runs the event loop until the condition holds or the deadline passes; gives the condition's last value.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 15000);
// Runs the event loop until the X server has handled everything sent so far and Qt has seen the events
// it produced.
void settle();

// Whether any top-level widget of the application is visible.
bool anyWindowShows();

// The libraries of a GL driver (EGL vendor libraries, Mesa's DRI and Gallium drivers, LLVM) that a
// process has mapped, by file name; empty for a program that draws in software. pid 0: this process.
QStringList mappedGLDrivers(pid_t pid = 0);

// Starts the application while no tray is there, with a long wait for one: true when nothing shows.
bool startWaitingForATray(AppFixture &app);
// Ends that wait: true once the popover shows as a window of its own.
bool endTheWaitForATray(AppFixture &app);

// Where the tray host shows the icon (waits until it is embedded and drawn there); empty when it never
// is.
QRect trayIconGeometry(const QSystemTrayIcon *icon);

// The largest image of a window's icon as the X server holds it for window managers and task lists
// (_NET_WM_ICON); null when the window has none.
QImage windowIcon(const QWidget *window);

// The whole screen as the X server shows it (under Wayland, the compositor's window).
QImage grabScreen();

// Saves the whole screen (or a picture of another) as PNG under the build's tests/screens/ and prints the
// path.
QString screenshot(const QString &name, const QImage &screen = grabScreen());
// For cleanup(): keeps a screenshot named after the case, its row and the window manager it started, when
// it failed.
void screenshotIfFailed();

} // namespace RealSession

// main() for a real-session test: the session starts before QApplication, on the xcb platform or Wayland.
#define TOLVIN_SESSION_TEST_MAIN(TestObject, ...)                                                            \
    QTEST_MAIN_WRAPPER(TestObject, TestSandbox::require(); RealSession::start(__VA_ARGS__);                  \
                       QTEST_MAIN_SETUP())
