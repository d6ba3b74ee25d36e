#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// Thin lines (dividers) on whole device pixels: at a fractional scale a line of one point would cover one
// device pixel here and two there; drawn through this, every line of a thickness is as many device
// pixels thick wherever it lies.
namespace Hairline {

// The rectangle moved and sized to the device pixels nearest it, in the painter's coordinates.
QRectF snapped(const QPainter &painter, const QRectF &line);

void fill(QPainter &painter, const QRectF &line, const QColor &color);

} // namespace Hairline
