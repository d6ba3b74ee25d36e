#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

// The screen of a Wayland session test, where the compositor places every window: a window is found by
// what its showing changed on the screen.
namespace WaylandScreen {

// Where the pointer rests, out of the way: the compositor draws it, and it may change its look.
inline constexpr QPoint pointerRest{1278, 797};

// The smallest rectangle around the pixels that differ between two pictures of the screen, outside the
// pointer and an area left out.
QRect changedArea(const QImage &before, const QImage &after, const QRect &leftOut = {});

// How many pixels of the two pictures, of one size, differ by more than a shade in some channel.
int differingPixels(const QImage &a, const QImage &b);

// Waits until the screen differs from before (outside an area left out) over an area of the given size;
// gives that area, or an empty one when it never does.
QRect waitForArea(const QImage &before, const QSize &size, const QRect &leftOut = {});

// Waits until the screen shows what it showed before, outside an area left out.
bool waitForScreen(const QImage &before, const QRect &leftOut = {});

// Waits until the windows of a case before are gone from the screen: the compositor's desktop shows.
bool waitForEmptyDesktop();

} // namespace WaylandScreen
