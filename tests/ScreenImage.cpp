/*
 * Puts a popover's image on a desktop-like backdrop and saves it as a PNG for a person to look at.
 * The backdrop is a horizontal gradient 40 units wider and taller than the popover, and the
 * popover is drawn inset by 20 on every side. save creates the screens folder fixed at build time,
 * then writes the composed image there.
 */
#include "ScreenImage.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>

namespace ScreenImage {

QImage onDesktop(const QImage &popover) {
    // In the popover's device pixels, at a fractional scale too.
    const qreal ratio = popover.devicePixelRatio();
    const QSizeF size = popover.deviceIndependentSize() + QSizeF(40, 40);
    // Sizes are in device-independent units, and multiplying by the ratio gives pixels: a 300x200
    // popover at ratio 1.5 gives a 340x240 backdrop of 510x360 pixels.
    QImage desktop((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    desktop.setDevicePixelRatio(ratio);
    QPainter painter(&desktop);
    QLinearGradient gradient(0, 0, size.width(), 0);
    gradient.setColorAt(0, QColor(70, 110, 170));
    gradient.setColorAt(1, QColor(200, 170, 120));
    painter.fillRect(QRectF(QPointF(0, 0), size), gradient);
    // The painter honours the image's device pixel ratio, so 20 is in logical units and leaves an
    // equal margin on each side.
    painter.drawImage(20, 20, popover);
    return desktop;
}

bool save(const QImage &popover, const QString &name) {
    const QString folder = QStringLiteral(TOLVIN_SCREENS_DIR);
    return QDir().mkpath(folder) &&
           onDesktop(popover).save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace ScreenImage
