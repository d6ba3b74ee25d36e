#include "ScreenInk.h"

#include <QHash>
#include <QList>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace ScreenInk {

QImage flattened(const QImage &image) {
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::black);
    QPainter(&flat).drawImage(0, 0, image);
    return flat;
}

QColor inkOf(const QImage &image, const QWidget *widget, const QWidget *root) {
    const QImage flat = flattened(image);
    const qreal ratio = image.devicePixelRatio();
    const QRect area =
        QRect((QPointF(widget->mapTo(root, QPoint(0, 0))) * ratio).toPoint(), widget->size() * ratio) &
        flat.rect();
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[flat.pixel(x, y)];
    QRgb background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(background))
            background = it.key();
    QRgb ink = background;
    int farthest = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = flat.pixel(x, y);
            const int distance = qAbs(qRed(pixel) - qRed(background)) +
                                 qAbs(qGreen(pixel) - qGreen(background)) +
                                 qAbs(qBlue(pixel) - qBlue(background));
            if (distance > farthest) {
                farthest = distance;
                ink = pixel;
            }
        }
    return QColor(ink);
}

bool isSecondaryInk(const QColor &ink) {
    return ink.lightness() >= 100 && ink.lightness() <= 185 && qAbs(ink.red() - ink.blue()) < 20;
}

bool isPrimaryInk(const QColor &ink) {
    return ink.lightness() >= 195;
}

bool isGreenInk(const QColor &ink) {
    return ink.green() >= 150 && ink.green() >= ink.red() + 60 && ink.green() >= ink.blue() + 40;
}

bool isRedInk(const QColor &ink) {
    return ink.red() >= 150 && ink.red() >= ink.green() + 60 && ink.red() >= ink.blue() + 60;
}

QString described(const QColor &color) {
    return color.name() + QStringLiteral(" lightness ") + QString::number(color.lightness());
}

QString differingInks(const QImage &image, const QWidget *root, const QStringList &expected) {
    const QHash<QString, bool (*)(const QColor &)> kinds = {{QStringLiteral("primary"), isPrimaryInk},
                                                            {QStringLiteral("secondary"), isSecondaryInk},
                                                            {QStringLiteral("green"), isGreenInk},
                                                            {QStringLiteral("red"), isRedInk}};
    QStringList differing;
    for (const QString &entry : expected) {
        const QString name = entry.section(u'=', 0, 0);
        const QString kind = entry.section(u'=', 1);
        const QList<QWidget *> named = root->findChildren<QWidget *>(name);
        const auto shown = std::find_if(named.cbegin(), named.cend(),
                                        [root](const QWidget *widget) { return widget->isVisibleTo(root); });
        if (shown == named.cend()) {
            differing.append(name + QStringLiteral(" not shown"));
            continue;
        }
        const QColor ink = inkOf(image, *shown, root);
        if (!kinds.contains(kind) || !kinds.value(kind)(ink))
            differing.append(name + QStringLiteral(" not ") + kind + QStringLiteral(": ") + described(ink));
    }
    return differing.join(QStringLiteral("; "));
}

} // namespace ScreenInk
