/*
 * Fades a rounded fill behind the row between 0 and 6 % as hover changes, taking hover from enter
 * and leave events and from PointerHover, and tells the subclass through hoverChanged.
 */
#include "HoverRow.h"

#include "Colors.h"
#include "PointerHover.h"

#include <QPainter>
#include <QPainterPath>

HoverRow::HoverRow(QWidget *parent)
    : QWidget(parent) {
    setFixedHeight(height);
    PointerHover::track(this, [this](bool hovering) { setHovering(hovering); });
    m_animation.setDuration(150);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_fill = value.toReal();
        update();
    });
}

void HoverRow::setHovering(bool hovering) {
    // Repeated states from the two sources are dropped, so hoverChanged runs once per change.
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    m_animation.stop();
    // From the fill drawn now, so leaving mid-fade turns back smoothly.
    m_animation.setStartValue(m_fill);
    m_animation.setEndValue(hovering ? 0.06 : 0.0);
    m_animation.start();
    hoverChanged(hovering);
}

void HoverRow::paintEvent(QPaintEvent *) {
    if (m_fill <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(path, Colors::primaryAt(m_fill));
}

void HoverRow::enterEvent(QEnterEvent *event) {
    QWidget::enterEvent(event);
    setHovering(true);
}

void HoverRow::leaveEvent(QEvent *event) {
    QWidget::leaveEvent(event);
    setHovering(false);
}
