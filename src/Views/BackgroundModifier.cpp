#include "BackgroundModifier.h"

#include "Views/Helpers/Colors.h"

#include <QPainter>
#include <QPainterPath>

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
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(backdropRect(bounds), color());
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (cornerRadius > 0) {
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

} // namespace BackgroundModifier
