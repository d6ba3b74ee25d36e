#pragma once

#include "Models/DevEnvironment.h"

#include <QHash>
#include <QList>
#include <QString>

// The environments whose name, command or working directory contain a search text, ignoring case and
// accents. Each environment's texts are folded once and kept until they change, so that a keystroke
// compares prepared foldings instead of folding every environment again; a text that extends the last
// one looks only among the last matches.
class EnvironmentSearch {
public:
    // The positions in the list of the matching environments, in list order; every position for an empty
    // text.
    QList<qsizetype> matches(const QList<DevEnvironment> &environments, const QString &searchText);
    // The list changed: the last matches no longer narrow the next search.
    void environmentsChanged();

private:
    struct Folded {
        // The texts as they were folded, sharing the record's data while it is unchanged.
        QString name, command, workingDirectory;
        QString foldedName, foldedCommand, foldedWorkingDirectory;
    };
    const Folded &folded(const DevEnvironment &environment);
    bool contains(const DevEnvironment &environment, const QString &foldedSearch);

    QHash<QUuid, Folded> m_folded;
    QString m_lastSearch;
    QList<qsizetype> m_lastMatches;
    bool m_lastMatchesValid = false;
};
