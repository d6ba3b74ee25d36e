/*
 * Draws the label's text itself, cut to the widget's current width in the chosen elide mode, so
 * layouts can make it as narrow as they like while it stays one line high.
 */
#include "ElidedLabel.h"

#include "Colors.h"

#include <QPainter>

ElidedLabel::ElidedLabel(const QFont &font, const QColor &color, QWidget *parent)
    : QLabel(parent) {
    setFont(font);
    Colors::setTextColor(this, color);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, fontMetrics().height()};
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode) {
    m_elideMode = mode;
    update();
}

void ElidedLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // Elided against width() on every paint, so a resize needs no new text.
    const QString shown = fontMetrics().elidedText(text(), m_elideMode, width());
    painter.drawText(rect(), int(alignment()) | Qt::TextSingleLine, shown);
}
