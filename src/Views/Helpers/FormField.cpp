/*
 * Builds a form field: a caption line of symbol and text above a FieldBox, a faint rounded fill
 * holding the given content widget. The content's height is fixed so every field's box is the same
 * height: one 13-pixel line with 7 pixels of padding above and below, taken by the box's margins
 * or, for TextFields, by the fields' own line padding.
 */
#include "FormField.h"

#include "Colors.h"
#include "Fonts.h"
#include "Symbol.h"
#include "TextField.h"
#include "TextLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The rounded box behind the input.
class FieldBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(path, Colors::primaryAt(0.04));
    }
};

constexpr qreal inputTextSize = 13;
constexpr int horizontalPadding = 10;
constexpr int verticalPadding = 7;

} // namespace

int FormField::inputHeight() {
    return Fonts::lineHeight(inputTextSize);
}

FormField::FormField(const QString &label, const QString &icon, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
    , m_content(content) {
    auto *symbol = new QLabel(this);
    symbol->setPixmap(Symbol::pixmap(icon, 10, Colors::secondary(), devicePixelRatioF()));
    QLabel *caption = TextLabel::create(label, Fonts::system(11, QFont::Medium), Colors::secondary(), this);
    caption->setObjectName(QStringLiteral("formFieldCaption"));

    auto *captionLine = new QHBoxLayout;
    captionLine->setSpacing(4);
    captionLine->addWidget(symbol);
    captionLine->addWidget(caption);
    captionLine->addStretch(1);

    if (!content->testAttribute(Qt::WA_SetFont))
        content->setFont(Fonts::system(inputTextSize));
    auto *box = new FieldBox(this);
    box->setObjectName(QStringLiteral("formFieldBox"));
    auto *boxLayout = new QHBoxLayout(box);
    // One height for every input, so that the fields of a form line up whatever their control. A text
    // field spans the box's padding above and below its line, where its glyphs may reach.
    QList<TextField *> textFields = content->findChildren<TextField *>();
    // findChildren does not include the content itself, so it is added when it is a TextField.
    if (auto *field = qobject_cast<TextField *>(content))
        textFields.append(field);
    for (TextField *field : std::as_const(textFields))
        field->setLinePadding(verticalPadding, verticalPadding);
    // inputHeight() is qCeil(13 × 1.19) = 16, so either way the box's inner height is 7 + 16 + 7 =
    // 30 pixels: padding as margins for other controls, inside the control for text fields.
    if (textFields.isEmpty()) {
        content->setFixedHeight(inputHeight());
        boxLayout->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    } else {
        content->setFixedHeight(verticalPadding + inputHeight() + verticalPadding);
        boxLayout->setContentsMargins(horizontalPadding, 0, horizontalPadding, 0);
    }
    boxLayout->addWidget(content);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addLayout(captionLine);
    layout->addWidget(box);
}
