/*
 * Quotes text for zsh: quoteWord returns a word of only literal characters unchanged, and
 * otherwise wraps the output of escapeInDoubleQuotes in double quotes.
 */
#include "ShellQuoting.h"

#include <algorithm>

namespace {

bool isLiteralInWord(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           QStringView(u"_-./:+@,").contains(c);
}

} // namespace

namespace ShellQuoting {

QString escapeInDoubleQuotes(const QString &text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'"' || c == u'$' || c == u'`' || c == u'\\') {
            escaped += u'\\';
        }
        escaped += c;
    }
    return escaped;
}

QString quoteWord(const QString &word) {
    // An empty word fails the first test and becomes "", so it still counts as one argument; a b
    // becomes "a b".
    if (!word.isEmpty() && std::all_of(word.cbegin(), word.cend(), isLiteralInWord)) {
        return word;
    }
    return '"' + escapeInDoubleQuotes(word) + '"';
}

} // namespace ShellQuoting
