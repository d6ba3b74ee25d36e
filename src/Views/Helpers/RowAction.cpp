/*
 * Fixes the button at 24 x 24 and paints the inherited hover fill, then an 11-point symbol in the
 * button's colour, centred in the square.
 */
#include "RowAction.h"

#include "Symbol.h"

#include <QPainter>

RowAction::RowAction(const QString &icon, const QColor &color, const QString &help,
                     std::function<void()> action, QWidget *parent)
    : HoverButton(icon, color, std::move(action), {4, 0.0, 0.08, false}, parent) {
    setFixedSize(24, 24);
    setToolTip(help);
    setAccessibleName(help);
}

QSize RowAction::sizeHint() const {
    return {24, 24};
}

void RowAction::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paintFill(painter);
    const QPixmap symbol = Symbol::pixmap(icon(), 11, color(), devicePixelRatioF());
    // deviceIndependentSize() divides out the device pixel ratio, so the centring works in logical
    // pixels on high-density screens.
    const QSizeF size = symbol.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), symbol);
}
