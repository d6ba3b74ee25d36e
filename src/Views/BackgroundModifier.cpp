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
        inner.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
        painter.setPen(QPen(Colors::primaryAt(0.14), 1));
        painter.drawPath(inner);
    }
    painter.restore();
}

} // namespace BackgroundModifier
