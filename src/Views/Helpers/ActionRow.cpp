/*
 * Sizes and paints a full-width action row. A 20-pixel icon column follows 12 pixels of padding,
 * and the 13-pixel label starts 10 pixels after it; both are centred vertically. The hover fill
 * comes from HoverButton::paintFill.
 */
#include "ActionRow.h"

#include "Colors.h"
#include "Fonts.h"
#include "Symbol.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
constexpr int horizontalPadding = 12;
constexpr int verticalPadding = 8;
constexpr int iconWidth = 20;
constexpr int spacing = 10;
constexpr qreal symbolSize = 12;
constexpr qreal labelSize = 13;
} // namespace

ActionRow::ActionRow(const QString &icon, const QColor &color, const QString &label,
                     std::function<void()> action, QWidget *parent)
    : HoverButton(icon, color, std::move(action), {6, 0.03, 0.06, true}, parent) {
    setText(label);
    setAccessibleName(label);
    setFont(Fonts::system(labelSize));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ActionRow::sizeHint() const {
    const QFontMetrics metrics(font());
    // The height fits the taller of the label's line and the symbol's side, plus 8 above and 8
    // below.
    const int contentHeight = qMax(Fonts::lineHeight(labelSize), Symbol::sideFor(symbolSize));
    return {horizontalPadding * 2 + iconWidth + spacing + metrics.horizontalAdvance(text()),
            verticalPadding * 2 + contentHeight};
}

QSize ActionRow::minimumSizeHint() const {
    // The minimum width leaves out the label entirely (44 pixels), so a narrow row elides the
    // label instead of demanding width.
    return {horizontalPadding * 2 + iconWidth, sizeHint().height()};
}

void ActionRow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paintFill(painter);

    const QPixmap symbol = Symbol::pixmap(icon(), symbolSize, color(), devicePixelRatioF());
    const QSizeF size = symbol.deviceIndependentSize();
    painter.drawPixmap(
        QPointF(horizontalPadding + (iconWidth - size.width()) / 2, (height() - size.height()) / 2), symbol);

    const int textLeft = horizontalPadding + iconWidth + spacing;
    // textWidth is what remains after the icon column and the right padding. The label is cut with
    // an ellipsis to fit it.
    const int textWidth = width() - textLeft - horizontalPadding;
    // The line box is centred, not the glyphs, and the text is drawn on that line's baseline.
    const int lineTop = (height() - Fonts::lineHeight(labelSize)) / 2;
    painter.setPen(Colors::primary());
    painter.setFont(font());
    painter.drawText(QPoint(textLeft, lineTop + Fonts::baselineOffset(labelSize)),
                     QFontMetrics(font()).elidedText(text(), Qt::ElideRight, textWidth));
}
