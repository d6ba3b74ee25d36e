#pragma once

#include <QColor>
#include <QRectF>
#include <QRegion>

class QPainter;

// The dark backdrop behind everything the popover shows: black at 80 % opacity, reaching 80 pixels past
// the content on every side so no edge of it shows while content slides. Where a compositor draws the
// translucent window, the desktop shows faintly through it.
namespace BackgroundModifier {

constexpr qreal overhang = 80;
constexpr qreal opacity = 0.8;
// The width of the faint edge drawn along a rounded outline; content that fills its bounds stays this far
// inside them.
constexpr int edgeWidth = 1;
// Of the popover's rounded outline, where a translucent window lets it show.
constexpr qreal popoverCornerRadius = 10;

// The backdrop's colour: black at that opacity.
QColor color();

// The rectangle the backdrop fills for content with the given bounds.
QRectF backdropRect(const QRectF &bounds);

// Fills the backdrop for the bounds, clipped to a rounded outline of the given corner radius (0 for a
// plain rectangle), and draws the outline's faint edge.
void paint(QPainter &painter, const QRectF &bounds, qreal cornerRadius);

// The pixels of a rounded outline of that size: with partlyCovered, every pixel it reaches into (what an
// antialiased drawing of it touches); without, those whose centre it holds.
QRegion outlineRegion(const QSize &size, qreal cornerRadius, bool partlyCovered);

} // namespace BackgroundModifier
