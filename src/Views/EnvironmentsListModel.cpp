/*
 * Turns the store's environments, folders and top-level order into the list's entries and the row
 * stack's items, and tells the views whether the last build still holds. build records each
 * environment's id and folder, the first store position of each id and each folder's member
 * positions. It then makes either the flat search entries or the top-level entries; the top-level
 * entries are cached in m_topLevel and reused while the placements version, layout version, open
 * folders and reduceMotion all match. environmentsChanged and layoutChanged only raise flags and
 * counters, and keepsPlaces and isCurrent compare them with the store when asked. Rows read their
 * records back by stored position, falling back to a lookup by id when the store has moved on.
 */
#include "EnvironmentsListModel.h"

#include "ContentView.h"
#include "Helpers/HoverRow.h"
#include "Services/EnvironmentStore.h"

#include <algorithm>

namespace {

// Left inset, in pixels, of a folder member's row and of the compact divider under it; a top-level
// divider gets only LazyRowStack::dividerInset.
constexpr int memberIndent = 20;
// A member of a folder and a full row of one environment are different rows.
constexpr int memberRole = 1;

} // namespace

EnvironmentsListModel::EnvironmentsListModel(const EnvironmentStore *store, const ContentView *root)
    : m_store(store)
    , m_root(root) {}

void EnvironmentsListModel::build(bool reduceMotion) {
    const QList<DevEnvironment> &environments = m_store->environments();
    // A search typed or cleared, a folder opened: the environments stand where they stood.
    if (m_environmentsChanged && !samePlacements()) {
        // Environments that only changed folders (a folder deleted) keep their places in the list.
        const bool sameIds =
            std::equal(environments.cbegin(), environments.cend(), m_placements.cbegin(), m_placements.cend(),
                       [](const DevEnvironment &environment, const Placement &placement) {
                           return environment.id == placement.id;
                       });
        // With the same ids in the same order, each store position still holds its id, so the
        // index map is kept as it is; otherwise it is rebuilt in the loop below.
        if (!sameIds) {
            m_environmentIndex.clear();
            m_environmentIndex.reserve(environments.size());
        }
        m_placements.clear();
        m_placements.reserve(environments.size());
        m_members.clear();
        for (qsizetype index = 0; index < environments.size(); ++index) {
            const DevEnvironment &environment = environments.at(index);
            m_placements.append({environment.id, environment.folderId});
            // For an id that appears twice, only its first position is kept, the same rule
            // topLevelEntries follows for folders.
            if (!sameIds && !m_environmentIndex.contains(environment.id))
                m_environmentIndex.insert(environment.id, index);
            // Members are appended in store order, which is the order they show in under an open
            // folder.
            if (environment.folderId)
                m_members[*environment.folderId].append(index);
        }
        // A new version makes the cached top level stale, so topLevelStands refuses it at the next
        // build without a search.
        ++m_placementsVersion;
    }
    // Both flags are settled here: the placements now match the store, and a layout change is
    // already counted in m_layoutVersion, which forces the top level to be rebuilt.
    m_environmentsChanged = false;
    m_layoutChanged = false;
    m_builtSearch = m_root->searchText();
    m_builtExpanded = m_root->expandedFolderIds();
    m_builtReduceMotion = reduceMotion;
    ++m_buildCount;
    // A search builds the flat list and leaves m_topLevel untouched, so clearing the search can
    // hand back the same entries and items.
    if (!m_builtSearch.isEmpty()) {
        m_matches = m_search.matches(environments, m_builtSearch);
        m_entries = filteredEntries();
        m_items = itemsFor(m_entries, reduceMotion);
        return;
    }
    m_matches.clear();
    if (!topLevelStands(reduceMotion)) {
        m_topLevel.entries = topLevelEntries();
        m_topLevel.items = itemsFor(m_topLevel.entries, reduceMotion);
        m_topLevel.expanded = m_builtExpanded;
        m_topLevel.reduceMotion = reduceMotion;
        m_topLevel.placementsVersion = m_placementsVersion;
        m_topLevel.layoutVersion = m_layoutVersion;
    }
    m_entries = m_topLevel.entries;
    m_items = m_topLevel.items;
}

// An empty cached item list never counts as standing, so the first build without a search, or one
// that produced no rows, always builds the top level.
bool EnvironmentsListModel::topLevelStands(bool reduceMotion) const {
    return !m_topLevel.items.isEmpty() && m_topLevel.reduceMotion == reduceMotion &&
           m_topLevel.placementsVersion == m_placementsVersion &&
           m_topLevel.layoutVersion == m_layoutVersion && m_topLevel.expanded == m_builtExpanded;
}

// The version makes the cached top level stale; the flag makes keepsPlaces answer false until the
// next build clears it.
void EnvironmentsListModel::layoutChanged() {
    m_layoutChanged = true;
    ++m_layoutVersion;
}

bool EnvironmentsListModel::keepsPlaces() {
    if (m_layoutChanged)
        return false;
    if (!m_environmentsChanged)
        return true;
    // A rename may bring a search result in or take it out.
    const bool keeps =
        samePlacements() && (m_root->searchText().isEmpty() ||
                             m_search.matches(m_store->environments(), m_root->searchText()) == m_matches);
    // This point is reached only when the environments changed. Comparing the matches runs a
    // search on the current store, which also refreshes the search's foldings. Once the placements
    // and matches hold, clearing the flag spares the next call the comparison and lets build skip
    // recomputing the placements.
    m_environmentsChanged = !keeps;
    return keeps;
}

// keepsPlaces comes last because it can clear m_environmentsChanged and run a search, so the cheap
// comparisons decide first.
bool EnvironmentsListModel::isCurrent(bool reduceMotion) {
    return m_buildCount > 0 && reduceMotion == m_builtReduceMotion && m_root->searchText() == m_builtSearch &&
           m_root->expandedFolderIds() == m_builtExpanded && keepsPlaces();
}

void EnvironmentsListModel::environmentsChanged() {
    m_environmentsChanged = true;
    // The next search must not narrow results from before the change.
    m_search.environmentsChanged();
}

bool EnvironmentsListModel::samePlacements() const {
    const QList<DevEnvironment> &environments = m_store->environments();
    // std::equal over both ranges also fails when the counts differ, so an added or removed
    // environment counts as a change.
    return std::equal(environments.cbegin(), environments.cend(), m_placements.cbegin(), m_placements.cend(),
                      [](const DevEnvironment &environment, const Placement &placement) {
                          return environment.id == placement.id && environment.folderId == placement.folderId;
                      });
}

QList<EnvironmentsListModel::Entry> EnvironmentsListModel::topLevelEntries() const {
    const QList<DevEnvironment> &environments = m_store->environments();
    const QList<EnvironmentFolder> &folders = m_store->folders();
    const QList<TopLevelItem> &order = m_store->topLevelOrder();
    // The first position of each folder id, built on every call because folders are not part of
    // the placements.
    QHash<QUuid, qsizetype> folderIndex;
    for (qsizetype index = 0; index < folders.size(); ++index) {
        if (!folderIndex.contains(folders.at(index).id))
            folderIndex.insert(folders.at(index).id, index);
    }

    QList<Entry> entries;
    // A row and a divider for each entry of the order, and the members of the folders that are open.
    entries.reserve(2 * order.size());
    // A row made without a TopLevelItem is a folder member: compact, and neither a drag source nor
    // a drop target.
    const auto addRow = [&entries](Entry::Kind kind, const QUuid &id, qsizetype index,
                                   std::optional<TopLevelItem> topLevel = std::nullopt) {
        entries.append(Entry{kind, id, index, !topLevel, topLevel});
    };
    const auto addDivider = [&entries](bool compact) { entries.append(Entry{.compact = compact}); };
    for (qsizetype position = 0; position < order.size(); ++position) {
        const TopLevelItem &item = order.at(position);
        // No full divider follows the order's last item; the item is compared with it by value.
        const bool last = item == order.last();
        if (item.kind == TopLevelItem::Kind::Env) {
            const auto found = m_environmentIndex.constFind(item.id);
            // An order item with no environment of that id in the index map is skipped, with
            // neither a row nor a divider.
            if (found == m_environmentIndex.cend())
                continue;
            addRow(Entry::Kind::Environment, item.id, *found, item);
            if (!last)
                addDivider(false);
            continue;
        }
        const auto found = folderIndex.constFind(item.id);
        if (found == folderIndex.cend())
            continue;
        // Example: order [F, E] with F open and members a and b gives F, divider, a, compact
        // divider, b, divider, E; with F closed it gives F, divider, E.
        addRow(Entry::Kind::Folder, item.id, *found, item);
        if (!last)
            addDivider(false);
        if (!m_root->expandedFolderIds().contains(item.id))
            continue;
        const QList<qsizetype> folderMembers = m_members.value(item.id);
        for (qsizetype member = 0; member < folderMembers.size(); ++member) {
            addRow(Entry::Kind::Environment, environments.at(folderMembers.at(member)).id,
                   folderMembers.at(member));
            if (member + 1 < folderMembers.size())
                addDivider(true);
        }
        if (!last)
            addDivider(false);
    }
    return entries;
}

QList<EnvironmentsListModel::Entry> EnvironmentsListModel::filteredEntries() const {
    const QList<qsizetype> &matches = m_matches;
    const QList<DevEnvironment> &environments = m_store->environments();
    QList<Entry> entries;
    entries.reserve(2 * matches.size());
    // Search results carry no TopLevelItem, so they can be neither dragged nor dropped on; a plain
    // divider sits between two matches and none follows the last.
    for (qsizetype match = 0; match < matches.size(); ++match) {
        const qsizetype index = matches.at(match);
        entries.append(Entry{Entry::Kind::Environment, environments.at(index).id, index});
        if (match + 1 < matches.size())
            entries.append(Entry{});
    }
    return entries;
}

QList<LazyRowStack::Item> EnvironmentsListModel::itemsFor(const QList<Entry> &entries,
                                                          bool reduceMotion) const {
    // Members of a folder always move in and out; the other rows only fade while the desktop asks for
    // less motion.
    QList<LazyRowStack::Item> items;
    // The key pairs the id with a role, so a member row and a top-level row of the same
    // environment are distinct rows. Members never get fadeOnly, so with reduceMotion set a member
    // still moves while a top-level row fades.
    items.reserve(entries.size());
    for (const Entry &entry : entries) {
        switch (entry.kind) {
        case Entry::Kind::Environment:
            items.append({{entry.id, entry.compact ? memberRole : 0},
                          HoverRow::height,
                          entry.compact ? memberIndent : 0,
                          0,
                          false,
                          reduceMotion && !entry.compact});
            break;
        case Entry::Kind::Folder:
            items.append({{entry.id}, HoverRow::height, 0, 0, false, reduceMotion});
            break;
        // Both entry builders put a divider only after a row, so items.last() exists here. A
        // divider is 1 pixel high, inset on both sides, inset further under a member, and fades
        // exactly when the row above it does.
        case Entry::Kind::Divider:
            // Named after the row above it, so that a divider comes, goes and moves with the rows around
            // it.
            items.append({items.last().key.divider(), 1,
                          LazyRowStack::dividerInset + (entry.compact ? memberIndent : 0),
                          LazyRowStack::dividerInset, true, items.last().fadeOnly});
            break;
        }
    }
    return items;
}

const DevEnvironment &EnvironmentsListModel::environment(const Entry &entry) const {
    // The stored position is used when it still holds the entry's id, which needs no search
    // through the store.
    const QList<DevEnvironment> &environments = m_store->environments();
    if (entry.index >= 0 && entry.index < environments.size() && environments.at(entry.index).id == entry.id)
        return environments.at(entry.index);
    // The store changed and the list has not followed yet.
    if (const DevEnvironment *found = m_store->environment(entry.id))
        return *found;
    // A static empty record answers for an entry whose id the store no longer holds, so the
    // reference returned never dangles.
    static const DevEnvironment gone{.id = {}};
    return gone;
}

bool EnvironmentsListModel::holdsRecord(const Entry &entry) const {
    // An environment counts as held when the lookup by position or by id found a record with the
    // entry's id.
    if (entry.kind == Entry::Kind::Environment)
        return environment(entry).id == entry.id;
    const QList<EnvironmentFolder> &folders = m_store->folders();
    return std::any_of(folders.cbegin(), folders.cend(),
                       [&entry](const EnvironmentFolder &folder) { return folder.id == entry.id; });
}

FolderRowView::State EnvironmentsListModel::folderState(const Entry &entry) const {
    FolderRowView::State state{.folder = {.id = entry.id}};
    const QList<EnvironmentFolder> &folders = m_store->folders();
    if (entry.index >= 0 && entry.index < folders.size() && folders.at(entry.index).id == entry.id) {
        state.folder = folders.at(entry.index);
    } else {
        // The store changed and the list has not followed yet.
        const auto found =
            std::find_if(folders.cbegin(), folders.cend(),
                         [&entry](const EnvironmentFolder &folder) { return folder.id == entry.id; });
        if (found != folders.cend())
            state.folder = *found;
    }
    const QList<DevEnvironment> &environments = m_store->environments();
    const QList<qsizetype> members = m_members.value(entry.id);
    state.childCount = int(members.size());
    state.isExpanded = m_root->expandedFolderIds().contains(entry.id);
    // Member positions come from the last build, so each one is checked against the current list's
    // size before it is read.
    state.hasRunningChild = std::any_of(members.cbegin(), members.cend(), [&](qsizetype index) {
        return index < environments.size() && environments.at(index).status == RunStatus::Running;
    });
    return state;
}

QString EnvironmentsListModel::firstMemberDirectory(const QUuid &folderId) const {
    const QList<qsizetype> members = m_members.value(folderId);
    const QList<DevEnvironment> &environments = m_store->environments();
    // A first-member position past the end of the current list, left from an older build, also
    // gives an empty directory.
    return members.isEmpty() || members.first() >= environments.size()
               ? QString()
               : environments.at(members.first()).workingDirectory;
}
