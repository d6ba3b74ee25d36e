#pragma once

#include <QEasingCurve>

class QPixmap;
class QWidget;

// Opacity transitions of widgets: an ease-out over the given time, unless told otherwise.
namespace Fade {

constexpr int defaultDuration = 150;

// What the widget draws with its children, transparent where it draws nothing.
QPixmap pictureOf(QWidget *widget);
// Fades the widget in through an opacity effect; it goes back to plain drawing once in.
void in(QWidget *widget, int duration = defaultDuration, QEasingCurve::Type curve = QEasingCurve::OutCubic);
// Hides the widget and fades out a picture of it as it last drew, in its place. The picture has no
// children: the effects that the widget's children draw with (a row's hover controls) never end up
// inside the fade's own effect, where they would draw through two painters on one device.
void outAndHide(QWidget *widget, int duration = defaultDuration);
// As outAndHide(), then deletes the widget.
void outAndDelete(QWidget *widget, int duration = defaultDuration);
// Fades the widget in while the picture of what stood in its place before fades out there: a look that
// changes by a new widget replacing the old one.
void crossFade(QWidget *widget, const QPixmap &before, QEasingCurve::Type curve,
               int duration = defaultDuration);

} // namespace Fade
