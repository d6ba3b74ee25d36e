/*
 * Builds icon bytes in memory. Plain images come from Qt's encoders, and multi-frame ICO files are
 * merged from Qt's single-frame ones. SVG is built as text. The PNG is assembled chunk by chunk
 * with its own CRC, so its header is valid and its pixel data is not. quickFinderSettings only
 * shortens the finder's time-outs.
 */
#include "IconFixtures.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

namespace IconFixtures {

QByteArray image(int width, int height, const QColor &color, const char *format) {
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // When no encoder exists for the format, the run aborts instead of returning empty bytes.
    if (!picture.save(&buffer, format)) {
        qFatal("cannot encode %s", format);
    }
    return bytes;
}

// Each frame is written as a one-frame ICO by Qt and then merged: a 6-byte header, one 16-byte directory
// entry per frame, then the frames' data with the entries' offsets moved.
QByteArray ico(const QList<QSize> &sizes) {
    QList<QByteArray> singles;
    for (const QSize &size : sizes) {
        singles.append(image(size.width(), size.height(), Qt::green, "ICO"));
    }
    QByteArray header(6, '\0');
    // The reserved field stays zero, type 1 marks an icon, and the count is the number of frames.
    qToLittleEndian<quint16>(1, header.data() + 2);
    qToLittleEndian<quint16>(quint16(sizes.size()), header.data() + 4);
    QByteArray entries;
    QByteArray data;
    // Frame data starts after the header and all entries, so with 3 frames it starts at 6 + 48 =
    // 54.
    const qsizetype dataStart = 6 + 16 * sizes.size();
    for (const QByteArray &single : singles) {
        QByteArray entry = single.mid(6, 16);
        // Each entry's offset points into its own single-frame file. It is rewritten to where that
        // frame's data sits in the merged file, and the data is copied from the old offset to the
        // end.
        const quint32 offset = qFromLittleEndian<quint32>(entry.constData() + 12);
        qToLittleEndian<quint32>(quint32(dataStart + data.size()), entry.data() + 12);
        entries += entry;
        data += single.mid(offset);
    }
    return header + entries + data;
}

QByteArray svg(int width, int height) {
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" "
                          "viewBox=\"0 0 %1 %2\"><rect width=\"%1\" height=\"%2\" fill=\"#0000ff\"/></svg>")
        .arg(width)
        .arg(height)
        .toUtf8();
}

namespace {

quint32 crc32(const QByteArray &bytes) {
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit) {
            // Reflected CRC-32, one bit at a time. The mask is all ones only when the low bit is
            // set.
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

QByteArray chunk(const QByteArray &type, const QByteArray &data) {
    QByteArray length(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), length.data());
    QByteArray crc(4, '\0');
    // The CRC covers the chunk type and data but not the length.
    qToBigEndian<quint32>(crc32(type + data), crc.data());
    return length + type + data + crc;
}

} // namespace

QByteArray pngWithBrokenData(int width, int height) {
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 6; // RGBA
    // The IDAT payload is not a valid compressed stream, so decoding fails after the header has
    // been read.
    return QByteArray("\x89PNG\r\n\x1a\n") + chunk("IHDR", header) + chunk("IDAT", QByteArray(64, 'Z')) +
           chunk("IEND", {});
}

FaviconFinder::Settings quickFinderSettings() {
    FaviconFinder::Settings settings;
    settings.connectTimeoutMs = 500;
    settings.requestTimeoutMs = 800;
    settings.downloadTimeoutMs = 5000;
    return settings;
}

} // namespace IconFixtures
