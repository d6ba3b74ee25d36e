/*
 * Lays out a magnifying glass, a TextField and a clear button on a rounded panel filled with
 * primary at 4 %. The field's textChanged drives both the clear button's visibility and the bar's
 * own textChanged signal, so setText() and clearing go through the same path as typing.
 */
#include "SearchBar.h"

#include "Colors.h"
#include "Fonts.h"
#include "Symbol.h"
#include "TextField.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {
constexpr int horizontalPadding = 8;
constexpr int verticalPadding = 5;
constexpr qreal textSize = 12;
} // namespace

SearchBar::SearchBar(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_field(new TextField(this))
    , m_clear(new QToolButton(this)) {
    auto *glass = new QLabel(this);
    glass->setPixmap(
        Symbol::pixmap(QStringLiteral("magnifyingglass"), 11, Colors::secondary(), devicePixelRatioF()));

    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setText(text);
    m_field->setPlaceholderText(QStringLiteral("Search..."));
    m_field->setFont(Fonts::system(textSize));
    // The field carries the vertical padding itself, and the bar's fixed height is that padding
    // twice plus one line, so the field fills the bar's height while the layout adds no vertical
    // margin.
    m_field->setLinePadding(verticalPadding, verticalPadding);

    m_clear->setObjectName(QStringLiteral("clearSearch"));
    m_clear->setAccessibleName(QStringLiteral("Clear search"));
    m_clear->setText(QStringLiteral("Clear search"));
    m_clear->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_clear->setAutoRaise(true);
    // NoFocus keeps the keyboard in the field when the button is clicked.
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setCursor(Qt::ArrowCursor);
    m_clear->setIcon(QIcon(
        Symbol::pixmap(QStringLiteral("xmark.circle.fill"), 10, Colors::secondary(), devicePixelRatioF())));
    m_clear->setIconSize(QSize(Symbol::sideFor(10), Symbol::sideFor(10)));
    m_clear->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
    // Set from the initial text because setText() above ran before the connection below existed.
    m_clear->setVisible(!text.isEmpty());

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(horizontalPadding, 0, horizontalPadding, 0);
    layout->setSpacing(6);
    layout->addWidget(glass);
    layout->addWidget(m_field, 1);
    layout->addWidget(m_clear);

    setFixedHeight(verticalPadding + Fonts::lineHeight(textSize) + verticalPadding);

    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &value) {
        m_clear->setVisible(!value.isEmpty());
        Q_EMIT textChanged(value);
    });
    // clear() empties the field, which emits textChanged with an empty string and so hides the
    // button.
    connect(m_clear, &QAbstractButton::clicked, m_field, &QLineEdit::clear);
}

QString SearchBar::text() const {
    return m_field->text();
}

void SearchBar::setText(const QString &text) {
    m_field->setText(text);
}

void SearchBar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(path, Colors::primaryAt(0.04));
}
