/*
 * Sizes and paints a capsule on a QLabel whose text is drawn by hand. The size is the text's
 * advance plus padding, and the paint fills a pill shape and then writes the text at its left
 * padding.
 */
#include "Capsule.h"

#include "Fonts.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int horizontalPadding = 5;
constexpr int verticalPadding = 1;
constexpr qreal textSize = 9;

} // namespace

Capsule::Capsule(const QColor &textColor, const QColor &fill, QWidget *parent)
    : QLabel(parent)
    , m_textColor(textColor)
    , m_fill(fill) {
    setTextFormat(Qt::PlainText);
    setFont(Fonts::system(textSize, QFont::Bold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The width follows the text, and the height is the 9-pixel line plus 1 above and 1 below. With
// the Fixed size policy, layouts give the capsule exactly this size.
QSize Capsule::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    return {metrics.horizontalAdvance(text()) + 2 * horizontalPadding,
            Fonts::lineHeight(textSize) + 2 * verticalPadding};
}

QSize Capsule::minimumSizeHint() const {
    return sizeHint();
}

void Capsule::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape(rect());
    // A radius of half the height rounds each end into a semicircle.
    const qreal radius = shape.height() / 2;
    QPainterPath path;
    path.addRoundedRect(shape, radius, radius);
    painter.fillPath(path, m_fill);
    painter.setPen(m_textColor);
    // The text ignores the QLabel alignment and is placed at the padding, on the 9-pixel line's
    // baseline.
    painter.drawText(QPoint(horizontalPadding, verticalPadding + Fonts::baselineOffset(textSize)), text());
}
