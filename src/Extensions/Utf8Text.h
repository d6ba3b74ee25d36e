#pragma once

#include <QByteArrayView>
#include <QString>

namespace Utf8Text {

// Decodes UTF-8, replacing each maximal invalid subsequence by one U+FFFD (the Unicode
// recommendation), so a truncated multi-byte character gives one replacement, not one per byte.
QString decodeLossy(QByteArrayView bytes);

} // namespace Utf8Text
