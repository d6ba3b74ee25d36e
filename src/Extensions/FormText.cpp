/*
 * Trims only spaces and tabs from form text by moving two indexes inward.
 */
#include "FormText.h"

namespace {

bool isBlank(QChar character) {
    return character == u'\t' || character.category() == QChar::Separator_Space;
}

} // namespace

QString FormText::trimmed(const QString &text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    // The end > begin test stops this scan on an all-blank text, which gives an empty result.
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

bool FormText::hasContent(const QString &text) {
    return !trimmed(text).isEmpty();
}
