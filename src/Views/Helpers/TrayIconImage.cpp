#include "TrayIconImage.h"

#include "Symbol.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QStyle>

namespace TrayIconImage {

namespace {
const QColor lightGlyph(0xf0, 0xf0, 0xf0);
const QColor darkGlyph(0x1e, 0x1e, 0x1e);
const QString symbolName = QStringLiteral("terminal.fill");
// Symbol::pixmap() draws a symbol a fifth larger than the font size it is given.
constexpr qreal symbolScale = 1.2;

// The pixels inside the outline and the outline itself: everything that cannot be reached from the
// image's border without crossing a drawn pixel.
QImage silhouette(const QImage &lines) {
    const int width = lines.width();
    const int height = lines.height();
    const auto drawn = [&](int x, int y) { return qAlpha(lines.pixel(x, y)) >= 128; };
    QList<bool> outside(qsizetype(width) * height, false);
    QList<QPoint> pending;
    for (int x = 0; x < width; ++x)
        pending << QPoint(x, 0) << QPoint(x, height - 1);
    for (int y = 0; y < height; ++y)
        pending << QPoint(0, y) << QPoint(width - 1, y);
    while (!pending.isEmpty()) {
        const QPoint point = pending.takeLast();
        if (point.x() < 0 || point.y() < 0 || point.x() >= width || point.y() >= height)
            continue;
        const qsizetype index = qsizetype(point.y()) * width + point.x();
        if (outside[index] || drawn(point.x(), point.y()))
            continue;
        outside[index] = true;
        pending << point + QPoint(1, 0) << point - QPoint(1, 0) << point + QPoint(0, 1)
                << point - QPoint(0, 1);
    }
    QImage result(lines.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            result.setPixel(x, y, outside[qsizetype(y) * width + x] ? qRgba(0, 0, 0, 0) : lightGlyph.rgba());
    return result;
}

} // namespace

QPixmap pixmap(int side, Scheme scheme) {
    const qreal fontSize = side / symbolScale;
    if (scheme != Scheme::Unknown)
        return Symbol::pixmap(symbolName, fontSize, scheme == Scheme::Light ? darkGlyph : lightGlyph);
    // A light face under dark lines: the lines carry the shape on a light panel, the face on a dark one.
    const QPixmap lines = Symbol::pixmap(symbolName, fontSize, darkGlyph);
    QPixmap result = QPixmap::fromImage(silhouette(lines.toImage()));
    QPainter painter(&result);
    painter.drawPixmap(0, 0, lines);
    return result;
}

QIcon icon(Scheme scheme) {
    QIcon result;
    for (const int side : {16, 22, 24, 32, 48, 64})
        result.addPixmap(pixmap(side, scheme));
    return result;
}

Scheme schemeOfPalette() {
    const QColor window = QApplication::palette().color(QPalette::Window);
    if (!QApplication::style() || window == QApplication::style()->standardPalette().color(QPalette::Window))
        return Scheme::Unknown;
    return window.lightness() < 128 ? Scheme::Dark : Scheme::Light;
}

} // namespace TrayIconImage
