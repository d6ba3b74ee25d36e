/*
 * Paints the popover's dark backdrop and computes the pixel region of its rounded outline. paint
 * fills the overhanging backdrop rectangle clipped to the outline, then strokes a faint edge just
 * inside it. outlineRegion builds the same outline as a QRegion, row by row from the top and
 * bottom edges towards the middle.
 */
#include "BackgroundModifier.h"

#include "Views/Helpers/Colors.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace BackgroundModifier {

QColor color() {
    QColor black(Qt::black);
    black.setAlphaF(float(opacity));
    return black;
}

QRectF backdropRect(const QRectF &bounds) {
    return bounds.adjusted(-overhang, -overhang, overhang, overhang);
}

void paint(QPainter &painter, const QRectF &bounds, qreal cornerRadius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(bounds, cornerRadius, cornerRadius);
    painter.setClipPath(outline);
    // Source replaces the pixels beneath rather than blending with them, so the backdrop's alpha
    // stays at the set opacity however often it is painted.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(backdropRect(bounds), color());
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (cornerRadius > 0) {
        // The stroke is inset by half the pen width so it stays inside bounds without being cut by
        // the clip.
        painter.setClipping(false);
        QPainterPath inner;
        const qreal half = edgeWidth / 2.0;
        inner.addRoundedRect(bounds.adjusted(half, half, -half, -half), cornerRadius - half,
                             cornerRadius - half);
        painter.setPen(QPen(Colors::primaryAt(0.14), edgeWidth));
        painter.drawPath(inner);
    }
    painter.restore();
}

QRegion outlineRegion(const QSize &size, qreal cornerRadius, bool partlyCovered) {
    // The radius is capped at half the shorter side.
    const qreal radius = std::min({cornerRadius, size.width() / 2.0, size.height() / 2.0});
    QRegion region;
    int y = 0;
    for (; 2 * y < size.height(); ++y) {
        // How far into the corner's square the row lies from the outer edge: the row's middle, or its
        // edge nearest the circle's centre.
        const qreal depth = partlyCovered ? y + 1 : y + 0.5;
        if (depth >= radius)
            break;
        const qreal rise = radius - depth;
        // How far the circle lies in from the side at that depth. With radius 10 and no partial
        // cover, row 0 has depth 0.5, rise 9.5 and boundary about 6.88, giving inset 7; with
        // partial cover, depth 1 and boundary about 5.64 give inset 5.
        const qreal boundary = radius - std::sqrt(radius * radius - rise * rise);
        const int inset = partlyCovered ? int(std::floor(boundary)) : int(std::ceil(boundary - 0.5));
        region += QRect(inset, y, size.width() - 2 * inset, 1);
        region += QRect(inset, size.height() - 1 - y, size.width() - 2 * inset, 1);
    }
    // y is the first row the corners do not reach; the band from there to the matching bottom row
    // is full width.
    return region + QRect(0, y, size.width(), size.height() - 2 * y);
}

} // namespace BackgroundModifier
