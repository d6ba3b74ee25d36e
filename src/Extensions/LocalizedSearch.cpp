#include "LocalizedSearch.h"

#include <algorithm>

namespace LocalizedSearch {

QString folded(const QString &text) {
    // Plain ASCII decomposes to itself and has no marks: its folding is its lower case, and text without
    // capitals is its own (shared, not copied).
    bool capitals = false;
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [&capitals](QChar character) {
        capitals = capitals || (character >= u'A' && character <= u'Z');
        return character.unicode() < 0x80;
    });
    if (ascii)
        return capitals ? text.toLower() : text;
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString result;
    result.reserve(decomposed.size());
    for (const QChar character : decomposed) {
        switch (character.category()) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            break;
        default:
            result.append(character);
        }
    }
    return result.toCaseFolded();
}

bool standardContains(const QString &text, const QString &search) {
    return folded(text).contains(folded(search));
}

} // namespace LocalizedSearch
