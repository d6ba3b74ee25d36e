/*
 * Composites a glyph over the panel colour and compares each opaque pixel's luma with the panel's.
 */
#include "GlyphContrast.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace GlyphContrast {

int luma(QColor color) {
    return qRound(0.299 * color.red() + 0.587 * color.green() + 0.114 * color.blue());
}

int readableContrast(const QImage &glyph, const QColor &panel) {
    QImage composed(glyph.size(), QImage::Format_RGB32);
    composed.fill(panel);
    {
        QPainter painter(&composed);
        painter.drawImage(0, 0, glyph);
    }
    const QImage source = glyph.convertToFormat(QImage::Format_ARGB32);
    const int panelLuma = luma(panel);
    std::vector<int> differences;
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            // Only pixels at least half opaque count. Their luma comes from the composite, so a
            // partly transparent edge is blended with the panel first.
            if (qAlpha(source.pixel(x, y)) >= 128)
                differences.push_back(std::abs(luma(QColor(composed.pixel(x, y))) - panelLuma));
        }
    }
    if (differences.empty())
        return 0;
    std::sort(differences.begin(), differences.end(), std::greater<>());
    // Sorted largest first, index (n-1)/4 holds a value that at least a quarter of the pixels
    // reach. With 8 pixels it is index 1, which two pixels meet.
    return differences[(differences.size() - 1) / 4];
}

} // namespace GlyphContrast
