#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QString>

class QWidget;

// What a picture of the screens shows: the colours texts and symbols are drawn in, over the popover's
// dark backdrop.
namespace ScreenInk {

// The image flattened onto black, as the popover's backdrop shows over a dark desktop.
QImage flattened(const QImage &image);

// The colour a widget's text is drawn in: within the widget's area of the image (a picture of root),
// the pixel farthest from the area's most common colour (its background).
QColor inkOf(const QImage &image, const QWidget *widget, const QWidget *root);

// Text in the secondary colour: a grey clearly dimmer than primary text, and not dark.
bool isSecondaryInk(const QColor &ink);
bool isPrimaryInk(const QColor &ink);
bool isGreenInk(const QColor &ink);
bool isRedInk(const QColor &ink);

// The colour and its lightness, for a failure's message.
QString described(const QColor &color);

// Checks inks given as "objectName=kind" (kind: primary, secondary, green or red), each of the first
// visible widget of that name in root, in the image of root. Gives what differs, empty when all hold.
QString differingInks(const QImage &image, const QWidget *root, const QStringList &expected);

// The rows of the image within the area that hold ink: pixels that differ from the area's most common
// colour (its background) by at least a tenth of what its farthest pixel does.
int inkRows(const QImage &image, const QRect &area);
// The rows, top to bottom, that hold pixels differing from the background by at least the share given of
// what the farthest pixel does.
QList<int> rowsWithInk(const QImage &image, const QRect &area, qreal least = 0.1);

// The text drawn whole by QPainter in the font and colour given, on the background given.
QImage drawnWhole(const QString &text, const QFont &font, const QColor &ink, const QColor &background);

} // namespace ScreenInk
