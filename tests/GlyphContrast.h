#pragma once

#include <QColor>
#include <QImage>

// How well a tray icon's glyph reads on a panel.
namespace GlyphContrast {

// Luma of a colour, 0...255 (ITU-R BT.601 weights).
int luma(QColor color);

// The image drawn over a panel of the given colour: the luma difference from the panel that at least a
// quarter of the glyph's pixels (those at least half opaque) reach. A glyph with a rim reads by its rim on
// one panel and by its face on another; a plain glyph of the panel's own lightness reads by none.
int readableContrast(const QImage &glyph, const QColor &panel);

} // namespace GlyphContrast
