/*
 * Each icon starts from a transparent 32 x 32 logical pixmap at the given device pixel ratio.
 * custom() scales the image into a centred 27 x 27 frame, keeping its aspect ratio. symbol() fills
 * the whole box with a circle and centres a 13-point symbol on it.
 */
#include "RowIcon.h"

#include "Symbol.h"

#include <QPainter>

namespace RowIcon {

namespace {

QPixmap emptyBox(qreal devicePixelRatio) {
    QPixmap box(QSize(side, side) * devicePixelRatio);
    box.setDevicePixelRatio(devicePixelRatio);
    box.fill(Qt::transparent);
    return box;
}

} // namespace

QPixmap custom(const QImage &image, qreal devicePixelRatio) {
    QPixmap box = emptyBox(devicePixelRatio);
    constexpr int frame = 27;
    // For example, a 100 x 50 image becomes 27 x 13.5 and is drawn 2.5 pixels from the sides and
    // 9.25 from the top.
    const QSizeF fitted = QSizeF(image.size()).scaled(frame, frame, Qt::KeepAspectRatio);
    QPainter painter(&box);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF((side - fitted.width()) / 2, (side - fitted.height()) / 2), fitted),
                      image);
    return box;
}

QPixmap symbol(const QColor &circle, const QString &symbolName, const QColor &symbolColor,
               qreal devicePixelRatio) {
    QPixmap box = emptyBox(devicePixelRatio);
    QPainter painter(&box);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(circle);
    painter.drawEllipse(QRectF(0, 0, side, side));
    const QPixmap glyph = Symbol::pixmap(symbolName, 13, symbolColor, devicePixelRatio);
    const QSizeF size = glyph.deviceIndependentSize();
    painter.drawPixmap(QPointF((side - size.width()) / 2, (side - size.height()) / 2), glyph);
    return box;
}

} // namespace RowIcon
