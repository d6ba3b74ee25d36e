#include "CrossFade.h"

#include <algorithm>

namespace CrossFade {

namespace {

// A little more than rounding in the blends.
constexpr int tolerance = 2;

int lightness(const QImage &image, int x, int y) {
    const QRgb pixel = image.pixel(x, y);
    return std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
}

} // namespace

QString lighterThanAtRest(const QImage &before, const QImage &after, const QList<QImage> &frames,
                          const QRect &area) {
    QRect compared = area & before.rect() & after.rect();
    for (const QImage &frame : frames)
        compared &= frame.rect();
    if (compared.isEmpty())
        return QStringLiteral("no area in common");
    for (qsizetype index = 0; index < frames.size(); ++index) {
        const QImage &frame = frames.at(index);
        for (int y = compared.top(); y <= compared.bottom(); ++y) {
            for (int x = compared.left(); x <= compared.right(); ++x) {
                const int atRest = std::max(lightness(before, x, y), lightness(after, x, y));
                if (lightness(frame, x, y) > atRest + tolerance) {
                    return QStringLiteral("(%1, %2) in frame %3: %4, at rest %5")
                        .arg(x)
                        .arg(y)
                        .arg(index)
                        .arg(lightness(frame, x, y))
                        .arg(atRest);
                }
            }
        }
    }
    return {};
}

} // namespace CrossFade
