#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace TextLabel {

// A label that shows its text as it is, never as rich text (names come from the user), on one line of the
// font's size and in the colour given; the colour holds inside a button as well. The text stands on the
// line's baseline at the bottom of the label's contents, whatever the face.
QLabel *create(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);

} // namespace TextLabel
