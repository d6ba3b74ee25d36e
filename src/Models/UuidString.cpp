/*
 * Writes identifiers in the upper-case 36-character form and reads back only that exact shape,
 * checking it character by character before Qt parses it.
 */
#include "UuidString.h"

namespace {

bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

namespace UuidString {

QString format(const QUuid &id) {
    return QString::fromLatin1(formatLatin1(id));
}

QByteArray formatLatin1(const QUuid &id) {
    QByteArray text = id.toByteArray(QUuid::WithoutBraces);
    for (char &c : text) {
        // Qt writes the hexadecimal digits in lower case; only a to f change, while digits and
        // hyphens stay.
        if (c >= 'a' && c <= 'f') {
            c = char(c - 'a' + 'A');
        }
    }
    return text;
}

std::optional<QUuid> parse(const QString &text) {
    if (text.size() != 36) {
        return std::nullopt;
    }
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The hyphens follow the 8-, 4-, 4- and 4-digit groups, at indexes 8, 13, 18 and 23.
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        const bool ok = hyphenPlace ? c == u'-' : isHexDigit(c);
        if (!ok) {
            return std::nullopt;
        }
    }
    return QUuid::fromString(text);
}

} // namespace UuidString
