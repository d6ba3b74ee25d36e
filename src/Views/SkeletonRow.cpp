/*
 * Draws a grey row of shapes whose opacity follows a looping animation. The animation runs from 0
 * to 1 over 1.6 s. Its handler folds the value into an out-and-back progress, eases it, stores the
 * opacity and repaints, and paintEvent applies that opacity. The animation starts the first time
 * the row is shown and loops without end.
 */
#include "SkeletonRow.h"

#include "Helpers/Colors.h"
#include "Helpers/HoverRow.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int oneWay = 800;
constexpr qreal dimmed = 0.4;

} // namespace

SkeletonRow::SkeletonRow(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("skeletonRow"));
    setFixedHeight(HoverRow::height);
    // One loop goes to 40 % and back, easing in and out each way.
    m_shimmer.setDuration(2 * oneWay);
    m_shimmer.setStartValue(0.0);
    m_shimmer.setEndValue(1.0);
    m_shimmer.setLoopCount(-1);
    connect(&m_shimmer, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const qreal progress = value.toReal();
        // Folds the loop into out and back: progress 0.25 and 0.75 both give 0.5, and progress 0.5
        // gives 1.
        const qreal way = progress < 0.5 ? progress * 2 : 2 - progress * 2;
        // Way 1 gives 1 − 0.6 × 1 = 0.4. Way 0 gives full opacity.
        m_opacity = 1 - (1 - dimmed) * QEasingCurve(QEasingCurve::InOutSine).valueForProgress(way);
        update();
    });
}

void SkeletonRow::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A later show does not restart a loop that is already running.
    if (m_shimmer.state() != QAbstractAnimation::Running)
        m_shimmer.start();
}

void SkeletonRow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    painter.setPen(Qt::NoPen);
    const auto bar = [&](const QRectF &rect, qreal opacity) {
        QPainterPath path;
        path.addRoundedRect(rect, 3, 3);
        painter.fillPath(path, Colors::primaryAt(opacity));
    };
    const qreal middle = height() / 2.0;
    painter.setBrush(Colors::primaryAt(0.06));
    painter.drawEllipse(QRectF(14, middle - 16, 32, 32));
    const qreal textLeft = 14 + 32 + 12;
    // Centres the two text bars on the middle: 10 high, 4 apart and 8 high, 22 in all.
    const qreal textTop = middle - (10 + 4 + 8) / 2.0;
    bar(QRectF(textLeft, textTop, 60, 10), 0.06);
    bar(QRectF(textLeft, textTop + 14, 90, 8), 0.04);
    bar(QRectF(width() - 14 - 50, middle - 4, 50, 8), 0.04);
}
