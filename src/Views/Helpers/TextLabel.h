#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace TextLabel {

// A label that shows its text as it is, never as rich text (names come from the user), on one line of the
// font's size and in the colour given; the colour holds inside a button as well. The text stands on the
// line's baseline at the bottom of the label's contents, whatever the face. roomBelow adds rows under the
// line, which the caller takes from the space below the label, for a face whose descenders reach lower
// than the line at a small size; the baseline stays where the line puts it.
QLabel *create(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr,
               int roomBelow = 0);

} // namespace TextLabel
