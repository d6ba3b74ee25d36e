/*
 * Builds the row on HoverButton: icon, label, a stretch, then the trailing widget at the right
 * edge. paintEvent draws only HoverButton's fill, so what the row shows comes from its child
 * widgets.
 */
#include "SettingRow.h"

#include "Views/Helpers/Colors.h"
#include "Views/Helpers/Fonts.h"
#include "Views/Helpers/Symbol.h"
#include "Views/Helpers/TextLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

SettingRow::SettingRow(const QString &icon, const QString &label, QWidget *trailing,
                       std::function<void()> action, QWidget *parent)
    : HoverButton(icon, Colors::secondary(), std::move(action), {0, 0.0, 0.04, false}, parent) {
    // The button's own text keeps the label for label(). paintEvent never draws it.
    setText(label);
    auto *iconLabel = new QLabel(this);
    iconLabel->setObjectName(QStringLiteral("settingIcon"));
    iconLabel->setFixedWidth(20);
    iconLabel->setAlignment(Qt::AlignCenter);
    iconLabel->setPixmap(Symbol::pixmap(icon, 12, Colors::secondary(), devicePixelRatioF()));

    auto *textLabel = TextLabel::create(label, Fonts::system(13), Colors::primary(), this);
    textLabel->setObjectName(QStringLiteral("settingLabel"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(10);
    layout->addWidget(iconLabel);
    layout->addWidget(textLabel);
    layout->addStretch(1);
    // Reparenting takes ownership, so a trailing widget created without a parent, like the
    // chevron, is deleted with the row.
    trailing->setParent(this);
    layout->addWidget(trailing);
}

void SettingRow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paintFill(painter);
}
