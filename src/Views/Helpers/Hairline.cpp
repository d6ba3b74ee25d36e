/*
 * Rounds a line's rectangle to whole device pixels through the painter's device transform and maps
 * it back, so fill draws each line crisp.
 */
#include "Hairline.h"

#include <QPainter>
#include <QtMath>

namespace Hairline {

QRectF snapped(const QPainter &painter, const QRectF &line) {
    const QTransform toDevice = painter.deviceTransform();
    // Lines are never rotated: the transform scales and moves.
    const qreal scale = toDevice.m22();
    if (scale <= 0 || toDevice.isRotating())
        return line;
    const QRectF device = toDevice.mapRect(line);
    const qreal top = qRound(device.top());
    // Thickness rounds down, at least 1: a 1-point line is 1 device pixel at scale 1.5 and 2 at
    // scale 2.
    const qreal thickness = qMax(1, qFloor(line.height() * scale));
    const qreal left = qRound(device.left());
    const qreal right = qRound(device.right());
    const QTransform toLogical = toDevice.inverted();
    return toLogical.mapRect(QRectF(left, top, right - left, thickness));
}

void fill(QPainter &painter, const QRectF &line, const QColor &color) {
    painter.fillRect(snapped(painter, line), color);
}

} // namespace Hairline
