/*
 * Compares a cross-fade's frames with the pictures before and after it, pixel by pixel, over the
 * rectangle common to all of them. Each pixel's lightness is its largest channel.
 * lighterThanAtRest reports the first pixel that overshoots both resting values by more than a
 * small tolerance. showsBoth checks that enough clearly changing pixels sit strictly between their
 * two resting values.
 */
#include "CrossFade.h"

#include <algorithm>
#include <cstdlib>

namespace CrossFade {

namespace {

// A little more than rounding in the blends.
constexpr int tolerance = 2;

// The brightest channel decides, so pure red 200 scores the same 200 as white 200.
int lightness(const QImage &image, int x, int y) {
    const QRgb pixel = image.pixel(x, y);
    return std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
}

} // namespace

QString lighterThanAtRest(const QImage &before, const QImage &after, const QList<QImage> &frames,
                          const QRect &area) {
    // Intersecting with every image keeps all the pixel reads inside each picture.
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
                // For example, resting values 100 and 60 give 100, so a frame value of 103 is
                // reported while 102 passes.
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

bool showsBoth(const QImage &before, const QImage &after, const QImage &frame, const QRect &area) {
    const QRect compared = area & before.rect() & after.rect() & frame.rect();
    // Of the pixels that differ clearly at rest, a tenth at least lie clearly between the two.
    constexpr int clearly = 8;
    int differing = 0;
    int between = 0;
    for (int y = compared.top(); y <= compared.bottom(); ++y) {
        for (int x = compared.left(); x <= compared.right(); ++x) {
            const int from = lightness(before, x, y);
            const int to = lightness(after, x, y);
            // Only pixels whose resting values differ by more than 32 count. With from 40 and to
            // 200, a frame value must lie above 48 and below 192 to count as between.
            if (std::abs(from - to) <= 4 * clearly)
                continue;
            ++differing;
            const int shown = lightness(frame, x, y);
            between += shown > std::min(from, to) + clearly && shown < std::max(from, to) - clearly;
        }
    }
    // With no clearly differing pixel the answer is false. Otherwise 3 between out of 30 differing
    // is enough, and 2 is not.
    return differing > 0 && between * 10 >= differing;
}

} // namespace CrossFade
