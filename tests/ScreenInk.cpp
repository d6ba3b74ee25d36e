/*
 * Reads the colours text is drawn in out of screenshots. A widget's area is scaled into image
 * pixels, the area's most common colour is taken as background, and the pixel farthest from it by
 * summed channel difference is taken as ink. Threshold tests sort an ink into primary, secondary,
 * green or red. differingInks runs those tests for a list of named widgets and joins the failures
 * into one message. rowsWithInk and drawnWhole find text rows and render reference text to compare
 * against.
 */
#include "ScreenInk.h"

#include <QFontMetrics>
#include <QHash>
#include <QList>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace ScreenInk {

namespace {

// The colour of the area's background: its most common one.
QRgb mostCommon(const QImage &image, const QRect &area) {
    // Each distinct colour is counted. For equal counts, the colour that wins depends on QHash's
    // iteration order.
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    // This starts from 0, whose count reads as 0 when that colour is absent, so the first present
    // colour replaces it. An empty area returns 0.
    QRgb background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(background))
            background = it.key();
    return background;
}

// Alpha is ignored, and the result ranges from 0 to 765: (200,100,50) against (190,110,50) gives
// 10+10+0 = 20.
int colourDistance(QRgb one, QRgb other) {
    return qAbs(qRed(one) - qRed(other)) + qAbs(qGreen(one) - qGreen(other)) +
           qAbs(qBlue(one) - qBlue(other));
}

} // namespace

QImage flattened(const QImage &image) {
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.setDevicePixelRatio(image.devicePixelRatio());
    // Format_RGB32 has no alpha, so translucent pixels blend onto the black fill; white at alpha
    // 128 ends up near grey 128.
    flat.fill(Qt::black);
    QPainter(&flat).drawImage(0, 0, image);
    return flat;
}

QColor inkOf(const QImage &image, const QWidget *widget, const QWidget *root) {
    const QImage flat = flattened(image);
    const qreal ratio = image.devicePixelRatio();
    // The widget's offset in root is scaled to pixels: at (10,4) with size 50x20 and ratio 2 it
    // becomes (20,8) with size 100x40. It is then clipped to the image so pixel reads stay inside
    // it.
    const QRect area =
        QRect((QPointF(widget->mapTo(root, QPoint(0, 0))) * ratio).toPoint(), widget->size() * ratio) &
        flat.rect();
    const QRgb background = mostCommon(flat, area);
    QRgb ink = background;
    // Starting at -1 makes the first pixel always count as ink. An empty area leaves ink equal to
    // the background.
    int farthest = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = flat.pixel(x, y);
            const int distance = colourDistance(pixel, background);
            // The strict comparison keeps the first pixel in scan order, top to bottom and left to
            // right, among equally distant ones.
            if (distance > farthest) {
                farthest = distance;
                ink = pixel;
            }
        }
    return QColor(ink);
}

bool isSecondaryInk(const QColor &ink) {
    // Grey (150,150,150) with lightness 150 passes. (140,150,170) fails because red and blue
    // differ by 30.
    return ink.lightness() >= 100 && ink.lightness() <= 185 && qAbs(ink.red() - ink.blue()) < 20;
}

bool isPrimaryInk(const QColor &ink) {
    return ink.lightness() >= 195;
}

bool isGreenInk(const QColor &ink) {
    // (60,200,100) passes: 200 is at least 150, at least 60+60, and at least 100+40.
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
        // The name is the part before the first '=' and the kind is everything after it. An entry
        // with no '=' gets an empty kind, which is reported as differing.
        const QString name = entry.section(u'=', 0, 0);
        const QString kind = entry.section(u'=', 1);
        const QList<QWidget *> named = root->findChildren<QWidget *>(name);
        // Only the first widget of that name that is visible to root is checked; hidden ones are
        // skipped.
        const auto shown = std::find_if(named.cbegin(), named.cend(),
                                        [root](const QWidget *widget) { return widget->isVisibleTo(root); });
        if (shown == named.cend()) {
            differing.append(name + QStringLiteral(" not shown"));
            continue;
        }
        const QColor ink = inkOf(image, *shown, root);
        // A kind that is not in the table is reported as differing, like a failed test.
        if (!kinds.contains(kind) || !kinds.value(kind)(ink))
            differing.append(name + QStringLiteral(" not ") + kind + QStringLiteral(": ") + described(ink));
    }
    return differing.join(QStringLiteral("; "));
}

QList<int> rowsWithInk(const QImage &image, const QRect &area, qreal least) {
    const QRgb background = mostCommon(image, area);
    const auto distance = [background](QRgb pixel) { return colourDistance(pixel, background); };
    // If every pixel equals the background, farthest stays 0 and no row is returned.
    int farthest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            farthest = qMax(farthest, distance(image.pixel(x, y)));
    QList<int> rows;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // With least 0.1 and farthest 300, a pixel needs a distance of at least 30. The break
            // adds each row only once.
            if (farthest > 0 && distance(image.pixel(x, y)) >= least * farthest) {
                rows.append(y);
                break;
            }
        }
    }
    return rows;
}

int inkRows(const QImage &image, const QRect &area) {
    return int(rowsWithInk(image, area).size());
}

QImage drawnWhole(const QString &text, const QFont &font, const QColor &ink, const QColor &background) {
    const QFontMetrics metrics(font);
    // The image is the advance plus 10 pixels on each side, and three line heights tall. The
    // baseline at two line heights leaves a full line for ascent above and one line below.
    QImage image(metrics.horizontalAdvance(text) + 20, metrics.height() * 3, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QPoint(10, metrics.height() * 2), text);
    return image;
}

} // namespace ScreenInk
