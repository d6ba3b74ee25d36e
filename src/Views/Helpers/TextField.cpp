#include "TextField.h"

#include "Fonts.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>

namespace {

// QLineEdit keeps this much room before its text, inside its text margins.
constexpr int lineEditTextIndent = 2;

} // namespace

TextField::TextField(QWidget *parent)
    : QLineEdit(parent) {
    setFrame(false);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette fieldPalette = palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    setPalette(fieldPalette);
    placeText();
}

void TextField::setLinePadding(int top, int bottom) {
    m_topPadding = top;
    m_bottomPadding = bottom;
    placeText();
}

void TextField::changeEvent(QEvent *event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        placeText();
}

void TextField::placeText() {
    const int textSize = QFontInfo(font()).pixelSize();
    const int height = m_topPadding + Fonts::lineHeight(textSize) + m_bottomPadding;
    setFixedHeight(height);
    // QLineEdit centres the face's height between its text margins and cuts what is drawn outside them.
    // Margins far outside the field leave the cut to the field's own edges; their difference puts the
    // baseline where the line has it.
    const QFontMetrics metrics = fontMetrics();
    const int faceHeight = qMax(metrics.height(), metrics.boundingRect(QStringLiteral("x")).height());
    const int textTop = m_topPadding + Fonts::baselineOffset(textSize) - metrics.ascent();
    const int top = -height;
    const int bottom = height - top - 2 * (textTop - top) - faceHeight + 1;
    setTextMargins(-lineEditTextIndent, top, 0, bottom);
}
