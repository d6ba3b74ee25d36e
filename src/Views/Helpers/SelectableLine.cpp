/*
 * Keeps the full text apart from the elided text that the label shows, and recomputes the elision
 * against the contents width at each resize.
 */
#include "SelectableLine.h"

#include "Colors.h"

SelectableLine::SelectableLine(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
    : QLabel(parent)
    , m_fullText(text) {
    setTextFormat(Qt::PlainText);
    setFont(font);
    Colors::setTextColor(this, color);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The Ignored horizontal policy and the zero minimum width let layouts make the line narrower
    // than its text, while sizeHint still asks for the full width.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    refresh();
}

QSize SelectableLine::sizeHint() const {
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(m_fullText) + margins.left() + margins.right(),
            fontMetrics().height() + margins.top() + margins.bottom()};
}

QSize SelectableLine::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void SelectableLine::resizeEvent(QResizeEvent *event) {
    QLabel::resizeEvent(event);
    refresh();
}

void SelectableLine::refresh() {
    const QString shown = fontMetrics().elidedText(m_fullText, Qt::ElideRight, contentsRect().width());
    if (shown != text())
        setText(shown);
}
