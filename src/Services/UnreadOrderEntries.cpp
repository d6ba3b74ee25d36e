/*
 * Remembers which environment entries of the display order did not load, together with the last
 * full order, so the order written back keeps them. keep records them from an order just read.
 * placedIn rebuilds the order to write from the shown one and stores it as the new last order,
 * each kept entry placed after the shown entry that came before it last time.
 */
#include "UnreadOrderEntries.h"

#include <optional>
#include <utility>

void UnreadOrderEntries::keep(const QList<TopLevelItem> &orderRead,
                              const std::function<bool(const QUuid &)> &loaded) {
    for (const TopLevelItem &item : orderRead) {
        // Only environment entries are kept; folder entries are never held back.
        if (item.kind == TopLevelItem::Kind::Env && !loaded(item.id)) {
            m_ids.insert(item.id);
        }
    }
    m_lastOrder = orderRead;
}

QList<TopLevelItem> UnreadOrderEntries::placedIn(const QList<TopLevelItem> &shown) {
    // Nothing kept: the shown order is returned and m_lastOrder stays as it was.
    if (m_ids.isEmpty()) {
        return shown;
    }
    // Each kept entry with the entry before it that is still shown.
    QList<std::pair<std::optional<TopLevelItem>, TopLevelItem>> kept;
    std::optional<TopLevelItem> leader;
    for (const TopLevelItem &item : std::as_const(m_lastOrder)) {
        if (item.kind == TopLevelItem::Kind::Env && m_ids.contains(item.id)) {
            // Consecutive kept entries share one leader and keep their relative order. Last order
            // A, x, y, B with x and y kept and B, A shown gives B, A, x, y.
            kept.append({leader, item});
        } else if (shown.contains(item)) {
            leader = item;
        }
    }
    QList<TopLevelItem> order;
    const auto appendFollowers = [&](const std::optional<TopLevelItem> &item) {
        for (auto entry = kept.begin(); entry != kept.end();) {
            if (entry->first == item) {
                order.append(entry->second);
                // Erased once placed, so no kept entry is placed twice.
                entry = kept.erase(entry);
            } else {
                ++entry;
            }
        }
    };
    // Kept entries with no shown entry before them go first.
    appendFollowers(std::nullopt);
    for (const TopLevelItem &item : shown) {
        order.append(item);
        appendFollowers(item);
    }
    m_lastOrder = order;
    return order;
}
