#include "EnvironmentSearch.h"

#include "Extensions/LocalizedSearch.h"

#include <numeric>

namespace {

bool sameText(const QString &kept, const QString &now) {
    return (kept.constData() == now.constData() && kept.size() == now.size()) || kept == now;
}

} // namespace

QList<qsizetype> EnvironmentSearch::matches(const QList<DevEnvironment> &environments,
                                            const QString &searchText) {
    const QString search = LocalizedSearch::folded(searchText);
    QList<qsizetype> found;
    if (search.isEmpty()) {
        found.resize(environments.size());
        std::iota(found.begin(), found.end(), 0);
    } else if (m_lastMatchesValid && !m_lastSearch.isEmpty() && search.contains(m_lastSearch)) {
        for (const qsizetype index : std::as_const(m_lastMatches)) {
            if (index < environments.size() && contains(environments.at(index), search))
                found.append(index);
        }
    } else {
        for (qsizetype index = 0; index < environments.size(); ++index) {
            if (contains(environments.at(index), search))
                found.append(index);
        }
    }
    // Foldings of environments that are gone go once they outnumber the others.
    if (m_folded.size() > 2 * environments.size() + 64) {
        QHash<QUuid, Folded> kept;
        for (const DevEnvironment &environment : environments) {
            if (const auto known = m_folded.constFind(environment.id); known != m_folded.cend())
                kept.insert(environment.id, *known);
        }
        m_folded = std::move(kept);
    }
    m_lastSearch = search;
    m_lastMatches = found;
    m_lastMatchesValid = true;
    return found;
}

void EnvironmentSearch::environmentsChanged() {
    m_lastMatchesValid = false;
}

bool EnvironmentSearch::contains(const DevEnvironment &environment, const QString &foldedSearch) {
    const Folded &texts = folded(environment);
    return texts.foldedName.contains(foldedSearch) || texts.foldedCommand.contains(foldedSearch) ||
           texts.foldedWorkingDirectory.contains(foldedSearch);
}

const EnvironmentSearch::Folded &EnvironmentSearch::folded(const DevEnvironment &environment) {
    Folded &texts = m_folded[environment.id];
    if (!sameText(texts.name, environment.name) || texts.foldedName.isNull()) {
        texts.name = environment.name;
        texts.foldedName = LocalizedSearch::folded(environment.name);
    }
    if (!sameText(texts.command, environment.command) || texts.foldedCommand.isNull()) {
        texts.command = environment.command;
        texts.foldedCommand = LocalizedSearch::folded(environment.command);
    }
    if (!sameText(texts.workingDirectory, environment.workingDirectory) ||
        texts.foldedWorkingDirectory.isNull()) {
        texts.workingDirectory = environment.workingDirectory;
        texts.foldedWorkingDirectory = LocalizedSearch::folded(environment.workingDirectory);
    }
    return texts;
}
