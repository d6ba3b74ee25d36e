#pragma once

#include "Models/DevEnvironment.h"

#include <QList>
#include <QString>

// The environments whose name, command or working directory contain a search text, ignoring case and
// accents. Each environment's texts are folded once and kept, in the list's order, until they change, so
// that a keystroke compares prepared foldings instead of folding every environment again; a text that
// extends the last one looks only among the last matches.
class EnvironmentSearch {
public:
    // The positions in the list of the matching environments, in list order; every position for an empty
    // text.
    QList<qsizetype> matches(const QList<DevEnvironment> &environments, const QString &searchText);
    // The list changed: the foldings are checked against it, and the last matches no longer narrow the
    // next search.
    void environmentsChanged();

private:
    struct Folded {
        QUuid id;
        // The texts as they were folded, sharing the record's data while it is unchanged.
        QString name, command, workingDirectory;
        // The three foldings in one block, each after a separator: the name up to nameEnd, the command
        // from there up to commandEnd, then the working directory.
        QString texts;
        qsizetype nameEnd = 0;
        qsizetype commandEnd = 0;
    };
    // Brings the foldings to the list, position by position, refolding only the texts that changed.
    void prepare(const QList<DevEnvironment> &environments);
    static Folded fold(const DevEnvironment &environment);
    bool contains(qsizetype index, const QString &foldedSearch, bool searchHasSeparator) const;

    // Parallel to the list as it was when the foldings were last brought to it.
    QList<Folded> m_folded;
    bool m_foldedCurrent = false;
    QString m_lastSearch;
    QList<qsizetype> m_lastMatches;
    bool m_lastMatchesValid = false;
};
