/*
 * Builds the frameless back button: a 13-pixel chevron and text in the secondary colour, one line
 * high. It never takes the keyboard and runs onBack on each click.
 */
#include "BackButton.h"

#include "Colors.h"
#include "Fonts.h"
#include "NoHighlightButtonStyle.h"
#include "Symbol.h"

BackButton::BackButton(std::function<void()> onBack, QWidget *parent)
    : BackButton(QStringLiteral("Back"), std::move(onBack), parent) {}

BackButton::BackButton(const QString &text, std::function<void()> onBack, QWidget *parent)
    : QPushButton(text, parent) {
    setObjectName(QStringLiteral("backButton"));
    setStyle(NoHighlightButtonStyle::shared());
    setFont(Fonts::system(13));
    setFixedHeight(Fonts::lineHeight(13));
    setIcon(
        QIcon(Symbol::pixmap(QStringLiteral("chevron.left"), 13, Colors::secondary(), devicePixelRatioF())));
    // With NoFocus, a click on Back does not take the keyboard from the screen's fields.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    Colors::setTextColor(this, Colors::secondary());
    connect(this, &QPushButton::clicked, this, [onBack = std::move(onBack)] { onBack(); });
}
