/*
 * Filters a list of environments by a folded search text and returns the indices that match, in
 * list order. prepare folds each environment once into one string of name, command and working
 * directory joined by a null character, and keeps those foldings across calls, refolding only
 * records whose id or texts changed. matches remembers its last search and result, so a search
 * that extends the previous one tests only the previous matches. environmentsChanged marks both
 * caches stale.
 */
#include "EnvironmentSearch.h"

#include "Extensions/LocalizedSearch.h"

#include <QHash>

#include <numeric>

namespace {

// Between the foldings of one environment: a search without it cannot match across two of them.
constexpr QChar separator = QChar(0);

// Shared QString data of the same length is equal without a character compare; otherwise the full
// compare decides.
bool sameText(const QString &kept, const QString &now) {
    return (kept.constData() == now.constData() && kept.size() == now.size()) || kept == now;
}

} // namespace

QList<qsizetype> EnvironmentSearch::matches(const QList<DevEnvironment> &environments,
                                            const QString &searchText) {
    const QString search = LocalizedSearch::folded(searchText);
    QList<qsizetype> found;
    // An empty folded search matches every index from 0 to size - 1, in order, and folds nothing.
    if (search.isEmpty()) {
        found.resize(environments.size());
        std::iota(found.begin(), found.end(), 0);
    } else {
        prepare(environments);
        const bool hasSeparator = search.contains(separator);
        // Narrowing: any text that contains the new search also contains the last one, so only the
        // last matches need testing. After "bun", for example, the search "bun d" tests just the
        // indices "bun" matched.
        if (m_lastMatchesValid && !m_lastSearch.isEmpty() && search.contains(m_lastSearch)) {
            for (const qsizetype index : std::as_const(m_lastMatches)) {
                if (contains(index, search, hasSeparator))
                    found.append(index);
            }
        } else {
            for (qsizetype index = 0; index < m_folded.size(); ++index) {
                if (contains(index, search, hasSeparator))
                    found.append(index);
            }
        }
    }
    // Kept for empty searches too, but an empty last search never enables narrowing.
    m_lastSearch = search;
    m_lastMatches = found;
    m_lastMatchesValid = true;
    return found;
}

void EnvironmentSearch::environmentsChanged() {
    m_foldedCurrent = false;
    m_lastMatchesValid = false;
}

void EnvironmentSearch::prepare(const QList<DevEnvironment> &environments) {
    // The kept foldings stay in use while no change has been announced and the count is the same.
    if (m_foldedCurrent && m_folded.size() == environments.size())
        return;
    QList<Folded> kept = std::move(m_folded);
    m_folded = {};
    m_folded.reserve(environments.size());
    // Where each kept folding stood, once an environment is not where its folding was.
    QHash<QUuid, qsizetype> keptIndex;
    for (qsizetype index = 0; index < environments.size(); ++index) {
        const DevEnvironment &environment = environments.at(index);
        qsizetype from = index;
        // An unmoved record needs no lookup; the id-to-place hash is built only the first time one
        // is out of place. For example, [A, B, C] becoming [B, C]: index 0 finds A, builds {A:0,
        // B:1, C:2}, and reuses the foldings of B and then C.
        if (from >= kept.size() || kept.at(from).id != environment.id) {
            if (keptIndex.isEmpty()) {
                keptIndex.reserve(kept.size());
                for (qsizetype place = 0; place < kept.size(); ++place)
                    keptIndex.insert(kept.at(place).id, place);
            }
            from = keptIndex.value(environment.id, -1);
        }
        // A folding is reused only when the id and all three texts match; any edited text refolds
        // that record.
        if (from >= 0 && kept.at(from).id == environment.id &&
            sameText(kept.at(from).name, environment.name) &&
            sameText(kept.at(from).command, environment.command) &&
            sameText(kept.at(from).workingDirectory, environment.workingDirectory)) {
            m_folded.append(std::move(kept[from]));
            // An id found twice folds again at its second place.
            kept[from].id = QUuid();
        } else {
            m_folded.append(fold(environment));
        }
    }
    m_foldedCurrent = true;
}

EnvironmentSearch::Folded EnvironmentSearch::fold(const DevEnvironment &environment) {
    Folded folded{environment.id, environment.name, environment.command, environment.workingDirectory};
    folded.texts = LocalizedSearch::folded(environment.name);
    // nameEnd and commandEnd mark the two separators: name "ab" and command "c" give "ab",
    // separator, "c", separator, directory, with nameEnd 2 and commandEnd 4.
    folded.nameEnd = folded.texts.size();
    folded.texts += separator + LocalizedSearch::folded(environment.command);
    folded.commandEnd = folded.texts.size();
    folded.texts += separator + LocalizedSearch::folded(environment.workingDirectory);
    return folded;
}

bool EnvironmentSearch::contains(qsizetype index, const QString &foldedSearch,
                                 bool searchHasSeparator) const {
    const Folded &folded = m_folded.at(index);
    const QStringView texts(folded.texts);
    // Without a separator in the search, one scan over the joined string gives the same answer as
    // scanning the three texts apart.
    if (!searchHasSeparator)
        return texts.contains(foldedSearch);
    // With a separator in the search, each text is searched on its own; with the values above, the
    // command slice starts at 3 and is 4 - 2 - 1 = 1 character long.
    return texts.first(folded.nameEnd).contains(foldedSearch) ||
           texts.sliced(folded.nameEnd + 1, folded.commandEnd - folded.nameEnd - 1).contains(foldedSearch) ||
           texts.sliced(folded.commandEnd + 1).contains(foldedSearch);
}
