#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

// Checks of a cross-fade's frames against the two pictures at rest, before and after it.
namespace CrossFade {

// The first pixel of the area (common to all the pictures) that a frame draws lighter than both
// pictures at rest, described with its frame; empty when there is none. Over a dark backdrop the
// fading contents never make a pixel lighter than the lighter of the two: a veil of any colour would.
QString lighterThanAtRest(const QImage &before, const QImage &after, const QList<QImage> &frames,
                          const QRect &area);

// Whether a frame shows both pictures at rest at once, each faded: where they differ clearly, it has pixels
// clearly between the two.
bool showsBoth(const QImage &before, const QImage &after, const QImage &frame, const QRect &area);

} // namespace CrossFade
