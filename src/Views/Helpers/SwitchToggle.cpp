/*
 * Paints a checkable button as a pill-shaped track with a round knob; it takes no focus and has a
 * fixed 30 x 18 size hint.
 */
#include "SwitchToggle.h"

#include "Colors.h"

#include <QPainter>

SwitchToggle::SwitchToggle(QWidget *parent)
    : QAbstractButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SwitchToggle::sizeHint() const {
    return {30, 18};
}

void SwitchToggle::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? Colors::accent() : Colors::primaryAt(0.18));
    painter.drawRoundedRect(track, radius, radius);

    const qreal inset = 1.5;
    const qreal knob = track.height() - 2 * inset;
    // At 30 x 18 the track is 29 x 17 and the knob is 14 across. The knob's left edge sits at 2
    // when off and at 14 when on.
    const qreal x = isChecked() ? track.right() - inset - knob : track.left() + inset;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + inset, knob, knob));
}
