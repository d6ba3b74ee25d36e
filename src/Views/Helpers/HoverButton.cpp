/*
 * Keeps a hover flag and animates the background opacity between the Fill's rest and hover values;
 * subclasses call paintFill from their own painting. Hover comes from enter and leave events and
 * from PointerHover, and setHovering ignores repeats, so each change acts once.
 */
#include "HoverButton.h"

#include "Colors.h"
#include "PointerHover.h"

#include <QPainter>
#include <QPainterPath>

HoverButton::HoverButton(const QString &icon, const QColor &color, std::function<void()> action, Fill fill,
                         QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_color(color)
    , m_fill(fill)
    , m_opacity(fill.restOpacity) {
    setFocusPolicy(Qt::NoFocus);
    PointerHover::track(this, [this](bool hovering) { setHovering(hovering); });
    m_animation.setDuration(150);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_opacity = value.toReal();
        update();
    });
    // The action may be empty; clicks then do nothing.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

void HoverButton::paintFill(QPainter &painter) const {
    if (m_opacity <= 0.0)
        return;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_fill.cornerRadius, m_fill.cornerRadius);
    // Saved and restored so the antialiasing hint does not carry into the subclass's own drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, Colors::primaryAt(m_opacity));
    painter.restore();
}

void HoverButton::enterEvent(QEnterEvent *event) {
    setHovering(true);
    QAbstractButton::enterEvent(event);
}

void HoverButton::leaveEvent(QEvent *event) {
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void HoverButton::setHovering(bool hovering) {
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    const qreal target = hovering ? m_fill.hoverOpacity : m_fill.restOpacity;
    m_animation.stop();
    if (m_fill.animated) {
        // Starts from the opacity drawn now, so a reversal mid-fade turns back smoothly instead of
        // jumping.
        m_animation.setStartValue(m_opacity);
        m_animation.setEndValue(target);
        m_animation.start();
    } else {
        m_opacity = target;
        update();
    }
}
