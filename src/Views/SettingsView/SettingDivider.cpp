/*
 * Draws a hairline in the contents rectangle, with the margins as the insets. The fixed height is
 * 1 plus both vertical insets, 5 with the defaults.
 */
#include "SettingDivider.h"

#include "Views/Helpers/Colors.h"
#include "Views/Helpers/Hairline.h"

#include <QPainter>

SettingDivider::SettingDivider(QWidget *parent, int horizontalInset, int verticalInset)
    : QWidget(parent) {
    setContentsMargins(horizontalInset, verticalInset, horizontalInset, verticalInset);
    setFixedHeight(1 + 2 * verticalInset);
}

void SettingDivider::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    Hairline::fill(painter, contentsRect(), Colors::primaryAt(0.1));
}
