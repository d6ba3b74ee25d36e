/*
 * Paints a faint circle and a 100-degree arc whose start follows a 0–360 rotation that loops each
 * second. Each animation step repaints, and the rotation runs only while the widget is shown.
 */
#include "ProgressSpinner.h"

#include "Colors.h"

#include <QPainter>

namespace {
constexpr int side = 16;
} // namespace

ProgressSpinner::ProgressSpinner(QWidget *parent)
    : QWidget(parent) {
    setFixedSize(side, side);
    m_rotation.setStartValue(0.0);
    m_rotation.setEndValue(360.0);
    m_rotation.setDuration(1000);
    m_rotation.setLoopCount(-1);
    connect(&m_rotation, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

QSize ProgressSpinner::sizeHint() const {
    return {side, side};
}

void ProgressSpinner::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.setPen(QPen(Colors::primaryAt(0.15), 2));
    painter.drawEllipse(circle);
    painter.setPen(QPen(Colors::secondary(), 2, Qt::SolidLine, Qt::RoundCap));
    // QPainter angles are sixteenths of a degree, with counter-clockwise positive. Negating the
    // rotation turns the arc clockwise, adding 90 starts it at twelve o'clock, and the negative
    // span draws it clockwise from there.
    const int start = -qRound(m_rotation.currentValue().toReal() * 16);
    painter.drawArc(circle, start + 90 * 16, -100 * 16);
}

void ProgressSpinner::showEvent(QShowEvent *) {
    m_rotation.start();
}

void ProgressSpinner::hideEvent(QHideEvent *) {
    m_rotation.stop();
}
