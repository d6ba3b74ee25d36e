#pragma once

class QRegion;
class QWindow;

// What the desktop's compositor does with the application's windows. Under X11 a compositing manager
// may run or not; under Wayland the compositor always draws the windows. Either may blur what lies behind
// a window that asks for it (KWin does, on both).
namespace WindowCompositing {

// Whether a compositor draws the windows, so that a window's translucent pixels blend with what lies
// behind it; without one (an X11 desktop without a compositing manager) they show as drawn, over black.
bool isActive();

// Whether the compositor blurs what lies behind a window that asks for it.
bool blursBehindWindows();

// Asks the compositor to blur what lies behind the region (in the window's device pixels) of the window,
// for as long as the window lives (also each time it shows again); an empty region asks for no blur. Does
// nothing where blur cannot be asked for.
void setBlurBehind(QWindow *window, const QRegion &region);

// Cuts the X11 window to the region (in its device pixels): nothing outside it is drawn or takes input,
// and a compositor's shadow follows it. An empty region gives the window its whole rectangle back.
// Does nothing under other window systems.
void setShape(QWindow *window, const QRegion &region);

} // namespace WindowCompositing
