/*
 * Holds an opacity and a clip rectangle and repaints only when either one changes. draw renders
 * the widget's pixmap inside the clip at the combined opacity.
 */
#include "ClippedOpacityEffect.h"

#include <QPainter>

ClippedOpacityEffect::ClippedOpacityEffect(QObject *parent)
    : QGraphicsEffect(parent) {}

void ClippedOpacityEffect::setOpacity(qreal opacity) {
    // Opacities that are nearly equal count as unchanged and cause no repaint.
    if (qFuzzyCompare(opacity, m_opacity))
        return;
    m_opacity = opacity;
    update();
}

void ClippedOpacityEffect::setClip(const QRect &clip) {
    if (clip == m_clip)
        return;
    m_clip = clip;
    update();
}

void ClippedOpacityEffect::draw(QPainter *painter) {
    // An empty clip (the default) or zero opacity draws nothing, so a fresh effect hides its
    // widget until a clip is set.
    if (m_clip.isEmpty() || m_opacity <= 0)
        return;
    QPoint offset;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    painter->save();
    painter->setClipRect(m_clip, Qt::IntersectClip);
    // The opacity multiplies whatever opacity the painter already carries.
    painter->setOpacity(painter->opacity() * m_opacity);
    painter->drawPixmap(offset, picture);
    painter->restore();
}
