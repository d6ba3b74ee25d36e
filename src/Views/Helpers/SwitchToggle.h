#pragma once

#include <QAbstractButton>

// An on/off switch of the small control size: a rounded track, accent-coloured while on, with a white
// knob at the side of its value. Clicking it flips the value and emits clicked(bool).
class SwitchToggle : public QAbstractButton {
    Q_OBJECT

public:
    explicit SwitchToggle(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
