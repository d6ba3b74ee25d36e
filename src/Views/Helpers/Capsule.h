#pragma once

#include <QColor>
#include <QLabel>

// A short text on a capsule (the running count, the ports count, a process type): 9-pixel bold text
// padded 5 left and right and 1 above and below, its ends rounded by half its height.
class Capsule : public QLabel {
    Q_OBJECT

public:
    Capsule(const QColor &textColor, const QColor &fill, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_textColor;
    QColor m_fill;
};
