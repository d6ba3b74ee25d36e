#include "HoverRow.h"

#include "Colors.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

HoverRow::HoverRow(QWidget *parent)
    : QWidget(parent) {
    setFixedHeight(height);
    m_animation.setDuration(150);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_fill = value.toReal();
        update();
    });
}

void HoverRow::setHovering(bool hovering) {
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    m_animation.stop();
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

void HoverRow::fadeIn(QWidget *control) {
    auto *effect = new QGraphicsOpacityEffect(control);
    effect->setOpacity(0);
    control->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(150);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // Drawing through the effect costs; the control goes back to plain drawing once it is in.
    connect(fade, &QPropertyAnimation::finished, control, [control] { control->setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}
