/*
 * Three UTF-8 decoders. decodeLossy walks the bytes by hand, decodeCut drops a cut-off final
 * character and then defers to decodeLossy, and decodeStrict uses Qt's decoder and rejects the
 * bytes on any error.
 */
#include "Utf8Text.h"

#include <QStringDecoder>

namespace Utf8Text {

QString decodeLossy(QByteArrayView bytes) {
    QString text;
    // One UTF-16 unit per byte is never too few: every sequence or replacement yields at most as
    // many units as it consumes.
    text.reserve(bytes.size());
    const qsizetype size = bytes.size();
    qsizetype index = 0;
    while (index < size) {
        const auto lead = static_cast<unsigned char>(bytes[index]);
        if (lead < 0x80) {
            text.append(QChar(lead));
            ++index;
            continue;
        }
        int needed = 0;
        char32_t codePoint = 0;
        // These bounds apply to the first continuation byte only; later ones reset to 0x80..0xBF.
        unsigned char lower = 0x80;
        unsigned char upper = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
            codePoint = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            needed = 2;
            codePoint = lead & 0x0F;
            lower = lead == 0xE0 ? 0xA0 : 0x80; // no overlong forms
            upper = lead == 0xED ? 0x9F : 0xBF; // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            needed = 3;
            codePoint = lead & 0x07;
            lower = lead == 0xF0 ? 0x90 : 0x80;
            upper = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
        } else {
            text.append(QChar::ReplacementCharacter);
            ++index;
            continue;
        }
        qsizetype next = index + 1;
        int seen = 0;
        while (seen < needed && next < size) {
            const auto continuation = static_cast<unsigned char>(bytes[next]);
            // An out-of-range byte ends the sequence without being consumed, so it is read again
            // as a lead.
            if (continuation < lower || continuation > upper) {
                break;
            }
            codePoint = (codePoint << 6) | (continuation & 0x3F);
            lower = 0x80;
            upper = 0xBF;
            ++next;
            ++seen;
        }
        // E.g. E2 82 41: two of three bytes read, one U+FFFD, then 'A'.
        if (seen < needed) {
            text.append(QChar::ReplacementCharacter);
        } else if (QChar::requiresSurrogates(codePoint)) {
            text.append(QChar(QChar::highSurrogate(codePoint)));
            text.append(QChar(QChar::lowSurrogate(codePoint)));
        } else {
            text.append(QChar(char16_t(codePoint)));
        }
        index = next;
    }
    return text;
}

QString decodeCut(QByteArrayView bytes) {
    // The last lead byte within a character's length of the end, and the length it announces.
    for (qsizetype back = 1; back <= 4 && back <= bytes.size(); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((byte & 0xC0) == 0x80) {
            continue; // a continuation byte
        }
        const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        if (length > back) {
            bytes.truncate(bytes.size() - back);
        }
        break;
    }
    return decodeLossy(bytes);
}

std::optional<QString> decodeStrict(QByteArrayView bytes) {
    // Stateless treats the bytes as complete, so a cut-off final character counts as an error too.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

} // namespace Utf8Text
