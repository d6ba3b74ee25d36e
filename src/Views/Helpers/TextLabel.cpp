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
    LineLabel(const QString &text, int roomBelow, QWidget *parent)
        : QLabel(text, parent)
        , m_roomBelow(roomBelow) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        const QRect area = contentsRect();
        const int size = font().pixelSize();
        const int baseline =
            area.bottom() + 1 - m_roomBelow - Fonts::lineHeight(size) + Fonts::baselineOffset(size);
        const int advance = fontMetrics().horizontalAdvance(text());
        int left = area.left();
        if (alignment() & Qt::AlignHCenter)
            left += (area.width() - advance) / 2;
        else if (alignment() & Qt::AlignRight)
            left = area.right() + 1 - advance;
        painter.drawText(QPoint(left, baseline), text());
    }

private:
    int m_roomBelow;
};

} // namespace

namespace TextLabel {

QLabel *create(const QString &text, const QFont &font, const QColor &color, QWidget *parent, int roomBelow) {
    auto *label = new LineLabel(text, roomBelow, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setFixedHeight(Fonts::lineHeight(font.pixelSize()) + roomBelow);
    Colors::setTextColor(label, color);
    return label;
}

} // namespace TextLabel
