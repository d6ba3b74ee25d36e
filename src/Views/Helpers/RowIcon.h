#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QString>

// The 32 x 32 icon box of the environment and folder rows: a custom icon fitted into 27 x 27, or a tinted
// circle filling the box under a 13-point symbol.
namespace RowIcon {

constexpr int side = 32;

QPixmap custom(const QImage &image, qreal devicePixelRatio);
QPixmap symbol(const QColor &circle, const QString &symbolName, const QColor &symbolColor,
               qreal devicePixelRatio);

} // namespace RowIcon
