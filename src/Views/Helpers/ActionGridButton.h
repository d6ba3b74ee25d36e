#pragma once

#include "HoverButton.h"

// One cell of an action grid: an icon over a one-line caption, on a faint rounded panel (radius 8,
// primary at 3 %) that darkens to 8 % over 0.15 s while hovered. A caption too long for the cell first
// shrinks to 80 % of its size, then is cut.
class ActionGridButton : public HoverButton {
    Q_OBJECT

public:
    ActionGridButton(const QString &icon, const QColor &color, const QString &label,
                     std::function<void()> action, QWidget *parent = nullptr);

    QString label() const { return text(); }
    // The caption's font size in pixels at the current width: 10, or less down to 8 when it must shrink.
    qreal captionFontSize() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
