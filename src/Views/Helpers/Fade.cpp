#include "Fade.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QWidget>

namespace Fade {

namespace {

QPropertyAnimation *animate(QWidget *widget, qreal from, qreal to, int duration) {
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(from);
    widget->setGraphicsEffect(effect);
    auto *animation = new QPropertyAnimation(effect, "opacity", effect);
    animation->setDuration(duration);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(from);
    animation->setEndValue(to);
    return animation;
}

} // namespace

void in(QWidget *widget, int duration) {
    QPropertyAnimation *animation = animate(widget, 0.0, 1.0, duration);
    // Drawing through the effect costs: the widget draws plainly again once it is in.
    QObject::connect(animation, &QPropertyAnimation::finished, widget,
                     [widget] { widget->setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void outAndDelete(QWidget *widget, int duration) {
    QPropertyAnimation *animation = animate(widget, 1.0, 0.0, duration);
    QObject::connect(animation, &QPropertyAnimation::finished, widget, &QObject::deleteLater);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace Fade
