#include "ActionGridButton.h"

#include "Colors.h"
#include "Fonts.h"
#include "Symbol.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace {
constexpr int verticalPadding = 10;
constexpr int horizontalInset = 4;
constexpr int iconHeight = 20;
constexpr int spacing = 6;
constexpr qreal symbolSize = 16;
constexpr qreal captionSize = 10;
constexpr qreal minimumScale = 0.8;

int captionHeight() {
    return Fonts::lineHeight(captionSize);
}
} // namespace

ActionGridButton::ActionGridButton(const QString &icon, const QColor &color, const QString &label,
                                   std::function<void()> action, QWidget *parent)
    : HoverButton(icon, color, std::move(action), {8, 0.03, 0.08, true}, parent) {
    setText(label);
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

qreal ActionGridButton::captionFontSize() const {
    const qreal available = width() - 2 * horizontalInset;
    const qreal natural = QFontMetricsF(Fonts::system(captionSize)).horizontalAdvance(text());
    // natural <= 0 covers an empty caption, which keeps the full size. Example: a width of 60
    // leaves 52 pixels, so a caption 58 wide at 10 pixels tries 9, then 8.
    if (natural <= available || natural <= 0)
        return captionSize;
    // Pixel sizes are whole numbers: take the largest that fits, not below 80 %.
    for (int size = int(captionSize) - 1; size >= qCeil(captionSize * minimumScale); --size) {
        if (QFontMetricsF(Fonts::system(size)).horizontalAdvance(text()) <= available)
            return size;
    }
    // When even 8 pixels is too wide, 8 is kept and paintEvent elides the rest with an ellipsis.
    return qCeil(captionSize * minimumScale);
}

QSize ActionGridButton::sizeHint() const {
    // The width asks for the caption at full size plus both insets, but at least 60. The height is
    // 10 + 20 + 6 + the caption line + 10.
    const int width =
        QFontMetrics(Fonts::system(captionSize)).horizontalAdvance(text()) + 2 * horizontalInset;
    return {qMax(width, 60), 2 * verticalPadding + iconHeight + spacing + captionHeight()};
}

QSize ActionGridButton::minimumSizeHint() const {
    // The minimum width is just the insets and an icon's width (28), so a narrow grid shrinks and
    // then elides the caption rather than refusing the width.
    return {2 * horizontalInset + iconHeight, sizeHint().height()};
}

void ActionGridButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paintFill(painter);

    const QPixmap symbol = Symbol::pixmap(icon(), symbolSize, color(), devicePixelRatioF());
    const QSizeF size = symbol.deviceIndependentSize();
    painter.drawPixmap(
        QPointF((width() - size.width()) / 2, verticalPadding + (iconHeight - size.height()) / 2), symbol);

    // The caption is measured and elided at the shrunk size but placed on the baseline of the full
    // 10-pixel line, so a smaller caption stays on the same line as full-size neighbours.
    const QFont font = Fonts::system(captionFontSize());
    const QRect captionRect(horizontalInset, verticalPadding + iconHeight + spacing,
                            width() - 2 * horizontalInset, captionHeight());
    const QFontMetrics metrics(font);
    const QString caption = metrics.elidedText(text(), Qt::ElideRight, captionRect.width());
    painter.setFont(font);
    painter.setPen(Colors::secondary());
    painter.drawText(
        QPoint(captionRect.left() + (captionRect.width() - metrics.horizontalAdvance(caption)) / 2,
               captionRect.top() + Fonts::baselineOffset(captionSize)),
        caption);
}
