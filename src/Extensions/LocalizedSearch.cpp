#include "LocalizedSearch.h"

namespace LocalizedSearch {

QString folded(const QString &text) {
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
