#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QVariantAnimation>

#include <functional>

// A button drawn by its subclass over a rounded background: a translucent primary fill whose opacity
// goes from a rest value to a hover value while the pointer is over it, at once or with a 0.15 s
// ease-out. Pressing never changes the look.
class HoverButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(qreal fillOpacity READ fillOpacity)

public:
    QString icon() const { return m_icon; }
    QColor color() const { return m_color; }
    bool isHovering() const { return m_hovering; }
    // The background's opacity drawn now.
    qreal fillOpacity() const { return m_opacity; }

protected:
    struct Fill {
        qreal cornerRadius;
        qreal restOpacity;
        qreal hoverOpacity;
        bool animated;
    };

    HoverButton(const QString &icon, const QColor &color, std::function<void()> action, Fill fill,
                QWidget *parent);

    void paintFill(QPainter &painter) const;

    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setHovering(bool hovering);

    QString m_icon;
    QColor m_color;
    Fill m_fill;
    bool m_hovering = false;
    qreal m_opacity;
    QVariantAnimation m_animation;
};
