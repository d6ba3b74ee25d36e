#pragma once

#include <QVariantAnimation>
#include <QWidget>

// A grey stand-in for a port row while the first ports are being found: a circle, two bars and a short
// bar at the end, pulsing between full opacity and 40 %, 0.8 s each way, for as long as it is shown.
class SkeletonRow : public QWidget {
    Q_OBJECT

public:
    explicit SkeletonRow(QWidget *parent = nullptr);

    // The opacity the row is drawn with now.
    qreal opacity() const { return m_opacity; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    qreal m_opacity = 1.0;
    QVariantAnimation m_shimmer;
};
