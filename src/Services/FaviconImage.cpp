/*
 * Decides what a downloaded icon file is while decoding as little as possible. inspect lets
 * QImageReader detect the format from content, sends SVG to renderedSvg and ICO to
 * largestIcoFrame, and for other raster formats checks only the header size against maxSide,
 * keeping the bytes as given. SVG and ICO results are re-encoded as PNG through encoded.
 */
#include "FaviconImage.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

namespace {

// ICO files may list thousands of entries, all pointing at the same data.
constexpr int maxIcoFrames = 64;

bool exceeds(const QSize &size, int maxSide) {
    return size.width() > maxSide || size.height() > maxSide;
}

FaviconImage encoded(const QImage &image) {
    FaviconImage result;
    QBuffer buffer(&result.bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG")) {
        return {};
    }
    result.kind = FaviconImage::Kind::Image;
    result.size = image.size();
    return result;
}

FaviconImage renderedSvg(const QByteArray &data, int svgSize) {
    QSvgRenderer renderer(data);
    if (!renderer.isValid()) {
        return {};
    }
    const QSize natural = renderer.defaultSize().isEmpty() ? QSize(svgSize, svgSize) : renderer.defaultSize();
    // A 512 by 256 default size with svgSize 128 gives 128 by 64. expandedTo stops a thin drawing
    // such as 1000 by 1 from scaling to zero height.
    const QSize size = natural.scaled(svgSize, svgSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return encoded(image);
}

FaviconImage largestIcoFrame(QImageReader &reader, int maxSide) {
    QImage largest;
    const int frames = std::min(reader.imageCount(), maxIcoFrames);
    // Each frame's size is checked from its header before the frame is read, so an oversized frame
    // is never decoded.
    for (int i = 0; i < frames && reader.jumpToImage(i); ++i) {
        if (exceeds(reader.size(), maxSide)) {
            continue;
        }
        const QImage frame = reader.read();
        const qint64 area = qint64(frame.width()) * frame.height();
        if (!frame.isNull() && area >= qint64(largest.width()) * largest.height()) {
            largest = frame;
        }
    }
    return encoded(largest);
}

} // namespace

FaviconImage FaviconImage::inspect(const QByteArray &data, int maxSide, int svgSize) {
    // QBuffer needs a non-const array to point at.
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // QImageReader takes the limit in megabytes: 4096 squared at 4 bytes per pixel is 64 MiB, plus
    // one gives 65.
    reader.setAllocationLimit(int(qint64(maxSide) * maxSide * 4 / (1024 * 1024)) + 1);
    const QByteArray format = reader.format();
    if (format == "svg") {
        return renderedSvg(data, svgSize);
    }
    if (format == "ico") {
        return largestIcoFrame(reader, maxSide);
    }
    if (format.isEmpty() || format == "svgz") {
        return {};
    }
    QSize size = reader.size();
    if (!size.isValid()) {
        size = reader.read().size();
    }
    if (exceeds(size, maxSide)) {
        return {Kind::TooLarge, {}, size};
    }
    if (size.isEmpty()) {
        return {};
    }
    return {Kind::Image, data, size};
}
