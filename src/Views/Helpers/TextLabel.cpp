#include "TextLabel.h"

#include "Colors.h"
#include "Fonts.h"

#include <QLabel>
#include <QPainter>

namespace {

// A label whose text stands on the line's baseline (Fonts) at the bottom of its contents, whatever the
// face: texts of one row share their baseline, and a title shares that of the larger texts beside it.
class LineLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        const QRect area = contentsRect();
        const int size = font().pixelSize();
        const int baseline = area.bottom() + 1 - Fonts::lineHeight(size) + Fonts::baselineOffset(size);
        const int advance = fontMetrics().horizontalAdvance(text());
        int left = area.left();
        if (alignment() & Qt::AlignHCenter)
            left += (area.width() - advance) / 2;
        else if (alignment() & Qt::AlignRight)
            left = area.right() + 1 - advance;
        painter.drawText(QPoint(left, baseline), text());
    }
};

} // namespace

namespace TextLabel {

QLabel *create(const QString &text, const QFont &font, const QColor &color, QWidget *parent) {
    auto *label = new LineLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setFixedHeight(Fonts::lineHeight(font.pixelSize()));
    Colors::setTextColor(label, color);
    return label;
}

} // namespace TextLabel
