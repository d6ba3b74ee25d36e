#pragma once

#include "HoverButton.h"

// A 24 x 24 icon button with a tooltip, for the quick actions of list rows. Its hover square (radius 4,
// primary at 8 %) shows and goes at once.
class RowAction : public HoverButton {
    Q_OBJECT

public:
    RowAction(const QString &icon, const QColor &color, const QString &help, std::function<void()> action,
              QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
