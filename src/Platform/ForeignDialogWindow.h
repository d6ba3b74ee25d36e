#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// A dialog window another program shows on the application's behalf (the desktop portal's file chooser).
// Under X11 such a window comes from a program the user did not click, and a window manager that prevents
// focus stealing maps it behind the window that has the keyboard: the application asks the window manager
// to activate it, as a pager does. Elsewhere no such window is found.
namespace ForeignDialogWindow {

// Whether the window system lets the application see another program's windows at all (X11; not
// Wayland).
bool canBeSeen();

// The top-level window of another program that is transient for the window the portal name gives
// ("x11:" and its id in hex) or carries the title, once it shows; 0 while none does.
std::uint32_t find(const QString &portalParentName, const QString &title);

// Whether a native event of the application tells of a change on the root window, where a window manager
// notes the windows it manages and the one that is active: such a dialog may have shown.
bool mayHaveShown(const QByteArray &eventType, const void *message);

// Whether the window still shows.
bool shows(std::uint32_t window);

// Raises the window and gives it the keyboard: asked of the window manager (_NET_ACTIVE_WINDOW from a
// pager, which no window manager refuses), or done directly where none runs.
void activate(std::uint32_t window);

} // namespace ForeignDialogWindow
