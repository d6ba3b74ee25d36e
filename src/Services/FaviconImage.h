#pragma once

#include <QByteArray>
#include <QSize>

// A downloaded icon file, looked at off the GUI thread: whether it is an image, how large, and the bytes
// to keep. Raster images keep their bytes as downloaded and report the size their header gives; an ICO
// file keeps its largest frame and an SVG file its rendering, each as PNG.
struct FaviconImage {
    enum class Kind { Image, NotAnImage, TooLarge };

    Kind kind = Kind::NotAnImage;
    QByteArray bytes;
    QSize size;

    // Images wider or higher than maxSide are refused as TooLarge before they are decoded; SVG is
    // rendered so that its longer side is svgSize.
    static FaviconImage inspect(const QByteArray &data, int maxSide, int svgSize);
};
