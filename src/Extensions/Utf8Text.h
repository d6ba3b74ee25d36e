#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace Utf8Text {

// Decodes UTF-8, replacing each maximal invalid subsequence by one U+FFFD (the Unicode
// recommendation), so a truncated multi-byte character gives one replacement, not one per byte.
QString decodeLossy(QByteArrayView bytes);

// Decodes UTF-8 that may have been cut to a byte limit: a character cut off at the end is left out;
// other invalid bytes become U+FFFD as in decodeLossy.
QString decodeCut(QByteArrayView bytes);

// Decodes UTF-8; nothing when the bytes are not valid UTF-8.
std::optional<QString> decodeStrict(QByteArrayView bytes);

} // namespace Utf8Text
