/*
 * Defines the popover's fixed colours and builds its dark palette by overwriting roles of a given
 * palette. The text colours are white at alpha 217 (primary, about 85 %) and alpha 140 (secondary,
 * about 55 %). accent is read from the application palette's active highlight on each call.
 */
#include "Colors.h"

#include <QGuiApplication>
#include <QPalette>
#include <QToolTip>
#include <QWidget>

namespace Colors {

QColor primary() {
    return QColor(255, 255, 255, 217);
}

QColor secondary() {
    return QColor(255, 255, 255, 140);
}

QColor primaryAt(qreal opacity) {
    QColor color(Qt::white);
    // Unlike primary, this starts from opaque white, so primaryAt(0.85) comes close to primary.
    color.setAlphaF(float(opacity));
    return color;
}

QColor withOpacity(QColor color, qreal opacity) {
    // This multiplies the alpha rather than replacing it: withOpacity(primary(), 0.5) gives an
    // alpha of about 0.43.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QColor red() {
    return QColor(255, 69, 58);
}

QColor green() {
    return QColor(48, 209, 88);
}

QColor blue() {
    return QColor(10, 132, 255);
}

QColor orange() {
    return QColor(255, 159, 10);
}

QColor purple() {
    return QColor(191, 90, 242);
}

QColor gray() {
    return QColor(152, 152, 157);
}

QColor accent() {
    // Because it is read live, a change of the desktop highlight shows at the next call;
    // darkPalette copies it once into Highlight and Link.
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

QPalette darkPalette(QPalette palette) {
    const QColor window(30, 30, 30);
    // Active and Inactive get the same colours, so a window that loses focus keeps its look.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, primary());
        palette.setColor(group, QPalette::Text, primary());
        palette.setColor(group, QPalette::ButtonText, primary());
        palette.setColor(group, QPalette::Base, primaryAt(0.06));
        palette.setColor(group, QPalette::AlternateBase, primaryAt(0.03));
        palette.setColor(group, QPalette::Button, QColor(58, 58, 60));
        palette.setColor(group, QPalette::PlaceholderText, primaryAt(0.3));
        palette.setColor(group, QPalette::Highlight, accent());
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::ToolTipBase, QColor(50, 50, 52));
        palette.setColor(group, QPalette::ToolTipText, primary());
        palette.setColor(group, QPalette::Link, accent());
    }
    // Disabled gets only a few roles: text dimmed to 25 %, a fainter base, and the same window
    // colour. The other disabled roles keep the given palette's values.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, primaryAt(0.25));
    palette.setColor(QPalette::Disabled, QPalette::Text, primaryAt(0.25));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, primaryAt(0.25));
    palette.setColor(QPalette::Disabled, QPalette::Base, primaryAt(0.03));
    palette.setColor(QPalette::Disabled, QPalette::Window, window);
    // The style etches disabled text with the light colour under it, which would read as bright text.
    palette.setColor(QPalette::Disabled, QPalette::Light, Qt::transparent);
    return palette;
}

void applyDarkPalette(QWidget *widget) {
    // Built from the widget's own palette, so any role not set here keeps its value.
    widget->setPalette(darkPalette(widget->palette()));
}

void useDarkToolTips() {
    QToolTip::setPalette(darkPalette(QToolTip::palette()));
}

void setTextColor(QWidget *widget, const QColor &color) {
    // setColor without a group sets every group, Disabled included, so the text keeps this colour
    // even when the widget is disabled.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

} // namespace Colors
