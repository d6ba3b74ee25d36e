#pragma once

#include <QString>

class QWindow;

// What the desktop's window system lets the application do with its windows. Under X11 it places them
// where it likes and a popup grabs the pointer, so a click anywhere reaches it; under Wayland the
// compositor places every window, a popup needs a window of the application to hang from, and a client
// learns of a click elsewhere only when its window stops being the active one.
namespace WindowSystem {

// Whether a top-level window shows where the application puts it, and a popup of its own can stand
// alone and close on a click anywhere.
bool canPlaceWindows();

// Whether the window system draws the frames of the application's windows (title, close button, moving):
// an X11 window manager does, and so does a Wayland compositor that offers to decorate its clients'
// windows itself (KWin, sway, Hyprland). Elsewhere (GNOME Shell, weston) a window that needs a frame
// draws its own. Asked of the compositor once, on a connection of its own.
bool framesWindows();

// Whether the window system draws the frames of the application's windows only through the OpenGL
// driver: Qt 6.4 under Wayland frames a window itself only with its EGL buffer integration.
bool drawsFramesOnlyWithOpenGL();

// The name by which the desktop portal knows a window, for the dialogs it shows on the application's
// behalf: "x11:" and the window's id in hex under X11; empty elsewhere or without a window.
QString portalWindowName(QWindow *window);

} // namespace WindowSystem
