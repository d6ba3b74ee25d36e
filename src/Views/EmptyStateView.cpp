/*
 * Builds the environments tab's empty state: a 36-pixel terminal symbol, a semibold caption and an
 * accent-coloured Add Environment button. They are stacked, centred horizontally, with equal
 * stretches above and below so the group sits in the vertical middle. The button only forwards its
 * click to the callback given at construction.
 */
#include "EmptyStateView.h"

#include "Helpers/Colors.h"
#include "Helpers/Fonts.h"
#include "Helpers/Symbol.h"
#include "Helpers/TextLabel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

EmptyStateView::EmptyStateView(std::function<void()> onAdd, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("emptyState"));
    auto *symbol = new QLabel(this);
    symbol->setPixmap(
        Symbol::pixmap(QStringLiteral("terminal"), 36, Colors::secondary(), devicePixelRatioF()));
    QLabel *text = TextLabel::create(QStringLiteral("No environments configured"),
                                     Fonts::system(13, QFont::DemiBold), Colors::secondary(), this);

    auto *add = new QPushButton(QStringLiteral("Add Environment"), this);
    add->setObjectName(QStringLiteral("addEnvironmentButton"));
    add->setFont(Fonts::system(13));
    add->setCursor(Qt::PointingHandCursor);
    add->setFocusPolicy(Qt::NoFocus);
    add->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; "
                                      "border-radius: 6px; padding: 4px 12px; }"
                                      "QPushButton:pressed { background: %2; }")
                           .arg(Colors::accent().name(), Colors::accent().darker(115).name()));
    // The height is the 13-point line height plus the 4-pixel top and bottom padding from the
    // style sheet, so the text fits exactly.
    add->setFixedHeight(4 + Fonts::lineHeight(13) + 4);
    // The callback is moved into the lambda, so the connection owns it for as long as the button
    // lives.
    connect(add, &QPushButton::clicked, this, [onAdd = std::move(onAdd)] { onAdd(); });

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addStretch(1);
    layout->addWidget(symbol, 0, Qt::AlignHCenter);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addWidget(add, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}
