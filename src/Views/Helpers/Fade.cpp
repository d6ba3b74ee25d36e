#include "Fade.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QVariantAnimation>
#include <QWidget>

namespace Fade {

namespace {

constexpr auto curve = QEasingCurve::OutCubic;

// A picture of a widget, drawn at an opacity in the widget's place.
class FadingPicture : public QWidget {
public:
    explicit FadingPicture(QWidget *widget)
        : QWidget(widget->parentWidget())
        , m_picture(pictureOf(widget)) {
        setObjectName(QStringLiteral("fadingPicture"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(widget->geometry());
        stackUnder(widget);
    }

    void setOpacity(qreal opacity) {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
    qreal m_opacity = 1;
};

} // namespace

// The window's own colour, which a grab fills in first, would show through a fade as a grey veil over the
// backdrop.
QPixmap pictureOf(QWidget *widget) {
    const qreal ratio = widget->devicePixelRatioF();
    QPixmap picture(widget->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    widget->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

void in(QWidget *widget, int duration) {
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    auto *animation = new QPropertyAnimation(effect, "opacity", effect);
    animation->setDuration(duration);
    animation->setEasingCurve(curve);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // Drawing through the effect costs: the widget draws plainly again once it is in.
    QObject::connect(animation, &QPropertyAnimation::finished, widget,
                     [widget] { widget->setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void outAndHide(QWidget *widget, int duration) {
    if (!widget->parentWidget() || !widget->isVisible()) {
        widget->hide();
        return;
    }
    auto *picture = new FadingPicture(widget);
    picture->show();
    widget->hide();
    auto *animation = new QVariantAnimation(picture);
    animation->setDuration(duration);
    animation->setEasingCurve(curve);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    QObject::connect(animation, &QVariantAnimation::valueChanged, picture,
                     [picture](const QVariant &value) { picture->setOpacity(value.toReal()); });
    QObject::connect(animation, &QVariantAnimation::finished, picture, &QObject::deleteLater);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void outAndDelete(QWidget *widget, int duration) {
    outAndHide(widget, duration);
    widget->deleteLater();
}

} // namespace Fade
