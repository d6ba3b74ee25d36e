#pragma once

#include <QVariantAnimation>
#include <QWidget>

// The look of a list row: while the pointer is over the row, a rounded rectangle (radius 6) of the
// primary colour at 6 % lies behind it, fading in and out with a 0.15 s ease-out. The whole rectangle is
// the hover area; subclasses show or hide their hover controls in hoverChanged().
class HoverRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int height = 48;

    bool isHovering() const { return m_hovering; }
    // Sets the hover state as the pointer would.
    void setHovering(bool hovering);

protected:
    explicit HoverRow(QWidget *parent = nullptr);

    virtual void hoverChanged(bool hovering) = 0;

    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_hovering = false;
    qreal m_fill = 0;
    QVariantAnimation m_animation;
};
