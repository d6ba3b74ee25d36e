#include "ScreenImage.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>

namespace ScreenImage {

QImage onDesktop(const QImage &popover) {
    QImage desktop(popover.width() + 40, popover.height() + 40, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&desktop);
    QLinearGradient gradient(0, 0, desktop.width(), 0);
    gradient.setColorAt(0, QColor(70, 110, 170));
    gradient.setColorAt(1, QColor(200, 170, 120));
    painter.fillRect(desktop.rect(), gradient);
    painter.drawImage(20, 20, popover);
    return desktop;
}

bool save(const QImage &popover, const QString &name) {
    const QString folder = QStringLiteral(TOLVIN_SCREENS_DIR);
    return QDir().mkpath(folder) &&
           onDesktop(popover).save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace ScreenImage
