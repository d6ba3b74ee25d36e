#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

// The named symbols of the screens ("play.fill", "folder", ...), drawn from the embedded icon set and
// tinted with one colour.
namespace Symbol {

// Every symbol name the build embedded, sorted.
QStringList names();

bool exists(const QString &name);

// The symbol drawn for text of the given font size in pixels, tinted; its side is a little larger than
// the font size, as symbols set in text are. An unknown name gives a null pixmap.
QPixmap pixmap(const QString &name, qreal fontSize, const QColor &color, qreal devicePixelRatio = 1.0);

// The side in pixels of the square that pixmap() draws for a font size.
int sideFor(qreal fontSize);

// The symbol as an icon at the usual sizes (for the tray and menus).
QIcon icon(const QString &name, const QColor &color);

} // namespace Symbol
