#include "Fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QtMath>

namespace {

// The line of the system font the popover was drawn for, per pixel of text size: 1.19 from the top of
// its highest ascender to the bottom of its lowest descender, of which 0.24 lies below the baseline.
constexpr qreal lineHeightPerPixel = 1.19;
constexpr qreal descentPerPixel = 0.24;

} // namespace

namespace Fonts {

QFont system(qreal pixelSize, QFont::Weight weight) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(weight);
    return font;
}

QFont monospaced(qreal pixelSize) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(qRound(pixelSize));
    return font;
}

int lineHeight(qreal pixelSize) {
    return qCeil(pixelSize * lineHeightPerPixel);
}

int baselineOffset(qreal pixelSize) {
    return lineHeight(pixelSize) - qRound(pixelSize * descentPerPixel);
}

} // namespace Fonts
