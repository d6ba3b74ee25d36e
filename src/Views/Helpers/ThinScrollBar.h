#pragma once

class QScrollBar;

// The popover's scroll bar: a thin translucent handle on no track, without arrows.
namespace ThinScrollBar {

void apply(QScrollBar *bar);

} // namespace ThinScrollBar
