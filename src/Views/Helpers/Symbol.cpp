/*
 * Symbols are SVG files under a resource folder, with optional companion SVGs that are punched out
 * of them. pixmap() renders a symbol into a square whose side comes from the font size, erases any
 * cut shape, and recolours the remaining coverage. It caches the result by name, side, colour and
 * device pixel ratio. icon() asks pixmap() for six sizes.
 */
#include "Symbol.h"

#include <QDir>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <QtMath>

namespace Symbol {

namespace {

QString resourcePath(const QString &name) {
    return QStringLiteral(":/symbols/") + name + QStringLiteral(".svg");
}

// The shapes a filled symbol has cut out of it (the mark inside a filled circle).
QString cutPath(const QString &name) {
    return QStringLiteral(":/symbol-cuts/") + name + QStringLiteral(".svg");
}

} // namespace

QStringList names() {
    QStringList result;
    const QStringList files =
        QDir(QStringLiteral(":/symbols")).entryList({QStringLiteral("*.svg")}, QDir::Files);
    for (const QString &file : files)
        result.append(file.chopped(4));
    result.sort();
    return result;
}

bool exists(const QString &name) {
    return !name.isEmpty() && QFile::exists(resourcePath(name));
}

int sideFor(qreal fontSize) {
    // The side is 1.2 times the font size, rounded, and at least 1: a 10-point size gives 12, and
    // an 11-point size gives 13.
    return qMax(1, qRound(fontSize * 1.2));
}

QPixmap pixmap(const QString &name, qreal fontSize, const QColor &color, qreal devicePixelRatio) {
    static QHash<QString, QPixmap> cache;
    const int side = sideFor(fontSize);
    const QString key = name + QLatin1Char('|') + QString::number(side) + QLatin1Char('|') +
                        QString::number(color.rgba(), 16) + QLatin1Char('|') +
                        QString::number(devicePixelRatio);
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;

    QSvgRenderer renderer(resourcePath(name));
    // An unknown name returns a null pixmap that is not cached, so each later request renders
    // again.
    if (!exists(name) || !renderer.isValid())
        return {};
    const int pixels = qCeil(side * devicePixelRatio);
    QPixmap result(pixels, pixels);
    result.fill(Qt::transparent);
    {
        QPainter painter(&result);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
        if (QFile::exists(cutPath(name))) {
            QSvgRenderer cut(cutPath(name));
            // DestinationOut erases the destination wherever the cut is drawn, leaving holes that
            // the tint below keeps transparent.
            painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            cut.render(&painter, QRectF(0, 0, pixels, pixels));
        }
        // Keep the drawn shape's coverage, replace its colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(result.rect(), color);
    }
    result.setDevicePixelRatio(devicePixelRatio);
    cache.insert(key, result);
    return result;
}

QIcon icon(const QString &name, const QColor &color) {
    QIcon result;
    for (const int size : {16, 22, 24, 32, 48, 64})
        result.addPixmap(pixmap(name, size / 1.2, color));
    return result;
}

} // namespace Symbol
