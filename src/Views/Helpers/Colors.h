#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

// The popover's colours. The popover is always dark: primary text is near-white, secondary text is
// dimmer, and the translucent fills are white at a low opacity.
namespace Colors {

QColor primary();
QColor secondary();
// The primary colour at an opacity (the translucent fills of rows and buttons).
QColor primaryAt(qreal opacity);
// The colour with its opacity multiplied by the factor.
QColor withOpacity(QColor color, qreal opacity);

QColor red();
QColor green();
QColor blue();
QColor orange();
QColor purple();
QColor gray();
// The accent colour: the desktop's highlight colour.
QColor accent();

// The popover's dark palette, made from the given one.
QPalette darkPalette(QPalette palette);
// Gives the widget and its children the popover's dark palette. Windows (menus) do not take their
// parent's palette.
void applyDarkPalette(QWidget *widget);
// Gives every tooltip of the application the popover's dark palette. A tooltip is a window of its own and
// takes no palette from the widget it explains.
void useDarkToolTips();

// Sets the colour a widget draws its text in. A label takes its text role from where it sits: the
// window's text, a button's text inside a button, the text of a field inside a scroll area's viewport.
// Each of these roles gets the colour.
void setTextColor(QWidget *widget, const QColor &color);

} // namespace Colors
