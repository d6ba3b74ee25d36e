#pragma once

#include "SessionCompositors.h"
#include "SessionInput.h"
#include "SessionPrograms.h"
#include "SessionScreens.h"
#include "SessionTrayHost.h"
#include "SessionWindowManager.h"
#include "SessionWindows.h"
#include "TestSandbox.h"

#include <QColor>

// A real X session for the test process: its own Xvfb (display number chosen by the server), optionally a
// tray host and a window manager, input only through XTest, and a picture of the whole screen when a case
// fails. Everything it started ends with the process. This header starts it and brings in all the
// session offers: its programs, window manager, tray host, input, windows, screens and other compositors.
namespace RealSession {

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

} // namespace RealSession

// main() for a real-session test: the session starts before QApplication, on the xcb platform or Wayland.
#define TOLVIN_SESSION_TEST_MAIN(TestObject, ...)                                                            \
    QTEST_MAIN_WRAPPER(TestObject, TestSandbox::require(); RealSession::start(__VA_ARGS__);                  \
                       QTEST_MAIN_SETUP())
