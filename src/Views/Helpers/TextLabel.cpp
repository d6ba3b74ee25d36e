#include "TextLabel.h"

#include "Colors.h"
#include "Fonts.h"

#include <QLabel>

namespace TextLabel {

QLabel *create(const QString &text, const QFont &font, const QColor &color, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setFixedHeight(Fonts::lineHeight(font.pixelSize()));
    Colors::setTextColor(label, color);
    return label;
}

} // namespace TextLabel
