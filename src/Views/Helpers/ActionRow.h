#pragma once

#include "HoverButton.h"

// A full-width button of an icon (tinted) and a label, on a faint rounded panel (radius 6, primary at
// 3 %) that darkens to 6 % over 0.15 s while hovered. The whole padded row is the click target.
class ActionRow : public HoverButton {
    Q_OBJECT

public:
    ActionRow(const QString &icon, const QColor &color, const QString &label, std::function<void()> action,
              QWidget *parent = nullptr);

    QString label() const { return text(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
