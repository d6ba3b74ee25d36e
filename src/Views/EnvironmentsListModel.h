#pragma once

#include "EnvironmentSearch.h"
#include "FolderRowView.h"
#include "LazyRowStack.h"
#include "Models/DevEnvironment.h"
#include "Models/TopLevelItem.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <optional>

class ContentView;
class EnvironmentStore;

// The rows of the environments list, built from the store and the root view's state: the top level in
// its saved order with the open folders' members, or, while a search text is set, the flat list of the
// matching environments. The entries hold no copies of the records, only their ids and places, so that a
// list of a hundred thousand builds in a blink; what a row shows is read from the store when it is built.
// The root view keeps it across the list screens it shows, with the search's foldings: a list screen made
// anew takes the entries and rows built for the last one while they still stand for the store.
class EnvironmentsListModel {
public:
    struct Entry {
        enum class Kind { Environment, Folder, Divider };
        Kind kind = Kind::Divider;
        // Environment or Folder: the record's id and its place in the store's list at the build.
        QUuid id;
        qsizetype index = -1;
        bool compact = false; // Environment: a member of an expanded folder
        std::optional<TopLevelItem>
            topLevel; // a top-level row of the saved order: drag source and drop target
    };

    EnvironmentsListModel(const EnvironmentStore *store, const ContentView *root);

    // Builds the entries and their rows; a row that comes or goes only fades when reduceMotion is set.
    void build(bool reduceMotion);
    // Counts the builds, so that a list tells whether the entries it shows are the last ones built.
    int buildCount() const { return m_buildCount; }
    const QList<Entry> &entries() const { return m_entries; }
    // The rows of the entries, one for each, as the list's row stack takes them.
    const QList<LazyRowStack::Item> &items() const { return m_items; }
    // Whether the entries still stand for the store since the last build, so that only what the rows
    // show changed (a run, a stop, a rename). The store's folders or order changed: they do not.
    bool keepsPlaces();
    // Whether the last build still stands: for the store, the search text and the open folders.
    bool isCurrent(bool reduceMotion);
    // The store's notifications, also while no list shows.
    void environmentsChanged();
    void layoutChanged();

    // The record of an environment entry and the state of a folder entry, as the store has them now.
    const DevEnvironment &environment(const Entry &entry) const;
    // Whether the store still holds the entry's record. Between a change and the list's rebuild that
    // follows it, a row may be laid out for an entry whose record is gone.
    bool holdsRecord(const Entry &entry) const;
    FolderRowView::State folderState(const Entry &entry) const;
    // The working directory of the folder's first member; empty for an empty folder.
    QString firstMemberDirectory(const QUuid &folderId) const;

private:
    bool samePlacements() const;
    QList<Entry> topLevelEntries() const;
    QList<Entry> filteredEntries() const;
    QList<LazyRowStack::Item> itemsFor(const QList<Entry> &entries, bool reduceMotion) const;
    // The top level's entries and rows as the last build without a search made them, and for what: they
    // come back as they were when the search is cleared, unless the store's layout or the open folders
    // changed meanwhile.
    struct TopLevel {
        QList<Entry> entries;
        QList<LazyRowStack::Item> items;
        QSet<QUuid> expanded;
        bool reduceMotion = false;
        int placementsVersion = 0;
        int layoutVersion = 0;
    };
    bool topLevelStands(bool reduceMotion) const;

    const EnvironmentStore *m_store;
    const ContentView *m_root;
    QList<Entry> m_entries;
    QList<LazyRowStack::Item> m_items;
    int m_buildCount = 0;
    TopLevel m_topLevel;
    // Count the changes of the placements and of the store's folders and order.
    int m_placementsVersion = 0;
    int m_layoutVersion = 0;
    // What the last build was made for.
    QString m_builtSearch;
    QSet<QUuid> m_builtExpanded;
    bool m_builtReduceMotion = false;
    // What the entries were built from: each environment's id and folder in store order, the place of
    // each id in the store's list, the members of each folder (their places) and the search's matches.
    struct Placement {
        QUuid id;
        std::optional<QUuid> folderId;
    };
    QList<Placement> m_placements;
    QHash<QUuid, qsizetype> m_environmentIndex;
    QHash<QUuid, QList<qsizetype>> m_members;
    QList<qsizetype> m_matches;
    EnvironmentSearch m_search;
    bool m_layoutChanged = false;
    // The environments changed since their placements were last compared with the store's list.
    bool m_environmentsChanged = true;
};
