#pragma once

class QWidget;

// Opacity transitions of widgets: an ease-out over the given time. The widget goes back to plain
// drawing once faded in.
namespace Fade {

constexpr int defaultDuration = 150;

void in(QWidget *widget, int duration = defaultDuration);
// Fades the widget out, then deletes it.
void outAndDelete(QWidget *widget, int duration = defaultDuration);

} // namespace Fade
