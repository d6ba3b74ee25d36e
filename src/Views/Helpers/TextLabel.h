#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace TextLabel {

// A label that shows its text as it is, never as rich text (names come from the user), on one line of the
// font's size and in the colour given; the colour holds inside a button as well.
QLabel *create(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);

} // namespace TextLabel
