#pragma once

#include <QPoint>

#include <functional>

class QWidget;

// Hover taken from where the pointer is, not only from enter and leave events: a widget rebuilt under the
// pointer never sees it enter, and when the widget that last had the pointer is deleted (a button whose
// click rebuilt its bar, an alert's button) Qt sends the leave to nobody. Every hover look of the popover
// follows this rule.
namespace PointerHover {

// The pointer at the global position is over the widget: inside its rectangle and over nothing that lies
// above it (an overlay, another window's widget).
bool isOver(const QWidget *widget, const QPoint &globalPosition);

// Keeps a widget's hover in step with the pointer: when it is shown, and at every pointer move or leave in
// its window, setHovering gets whether the pointer is over it. Ends with the widget.
void track(QWidget *widget, std::function<void(bool)> setHovering);

} // namespace PointerHover
