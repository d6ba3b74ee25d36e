#pragma once

// What the desktop's window system lets the application do with its windows. Under X11 it places them
// where it likes and a popup grabs the pointer, so a click anywhere reaches it; under Wayland the
// compositor places every window, a popup needs a window of the application to hang from, and a client
// learns of a click elsewhere only when its window stops being the active one.
namespace WindowSystem {

// Whether a top-level window shows where the application puts it, and a popup of its own can stand
// alone and close on a click anywhere.
bool canPlaceWindows();

// Whether a window that draws its own frame can be held to a size: Qt 6.4 under Wayland tells the
// compositor the content's size as the limit of the whole framed window, and a compositor that keeps to
// it (GNOME's) cuts the frame's height off the content.
bool canFixFramedWindowSize();

// Whether the window system draws the frames of the application's windows only through the OpenGL
// driver: Qt 6.4 under Wayland frames a window itself only with its EGL buffer integration.
bool drawsFramesOnlyWithOpenGL();

} // namespace WindowSystem
