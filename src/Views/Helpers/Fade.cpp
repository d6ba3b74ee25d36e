/*
 * Fades widgets in through a temporary opacity effect, and out through a FadingPicture: a sibling
 * stacked under the widget that paints a pixmap of it at a falling opacity, follows its moves and
 * resizes, and deletes itself at the end. outAndHide grabs the pixmap before hiding the widget;
 * crossFade fades a picture of the earlier look out while the widget fades in over the same place.
 * A widget without a parent gets no picture.
 */
#include "Fade.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPropertyAnimation>
#include <QVariantAnimation>
#include <QWidget>

namespace Fade {

namespace {

constexpr auto outCurve = QEasingCurve::OutCubic;

// A picture drawn at an opacity in a widget's place, wherever its layout moves it.
class FadingPicture : public QWidget {
public:
    FadingPicture(QWidget *widget, const QPixmap &picture)
        : QWidget(widget->parentWidget())
        , m_widget(widget)
        , m_picture(picture) {
        setObjectName(QStringLiteral("fadingPicture"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(widget->geometry());
        // Under the widget, so a widget fading in over the same place, as in crossFade, draws
        // above the fading picture.
        stackUnder(widget);
        widget->installEventFilter(this);
    }

    // Fades the picture out over the time, then deletes it.
    void fadeOut(int duration, QEasingCurve::Type curve) {
        show();
        auto *animation = new QVariantAnimation(this);
        animation->setDuration(duration);
        animation->setEasingCurve(curve);
        animation->setStartValue(1.0);
        animation->setEndValue(0.0);
        QObject::connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_opacity = value.toReal();
            update();
        });
        // The picture deletes itself at the end; the animation, its child, is deleted when it
        // stops.
        QObject::connect(animation, &QVariantAnimation::finished, this, &QObject::deleteLater);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == m_widget && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
            setGeometry(m_widget->geometry());
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.drawPixmap(0, 0, m_picture);
    }

private:
    // Null once the widget is deleted, as after outAndDelete; the picture then stays where the
    // widget last stood.
    QPointer<QWidget> m_widget;
    QPixmap m_picture;
    qreal m_opacity = 1;
};

} // namespace

// The window's own colour, which a grab fills in first, would show through a fade as a grey veil over the
// backdrop.
QPixmap pictureOf(QWidget *widget) {
    // Sized in device pixels at the widget's ratio: a 100×40 widget at 1.5 gives a 150×60 pixmap
    // that still draws as 100×40.
    const qreal ratio = widget->devicePixelRatioF();
    QPixmap picture(widget->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    widget->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

void in(QWidget *widget, int duration, QEasingCurve::Type curve) {
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0);
    // Opacity 0 is set before the effect goes on, so the widget never paints a frame at full
    // opacity first.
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
    // Without a parent there is no sibling place for the picture, and a hidden widget has nothing
    // to fade.
    if (!widget->parentWidget() || !widget->isVisible()) {
        widget->hide();
        return;
    }
    auto *picture = new FadingPicture(widget, pictureOf(widget));
    widget->hide();
    picture->fadeOut(duration, outCurve);
}

void outAndDelete(QWidget *widget, int duration) {
    outAndHide(widget, duration);
    widget->deleteLater();
}

void crossFade(QWidget *widget, const QPixmap &before, QEasingCurve::Type curve, int duration) {
    if (widget->parentWidget())
        (new FadingPicture(widget, before))->fadeOut(duration, curve);
    in(widget, duration, curve);
}

} // namespace Fade
