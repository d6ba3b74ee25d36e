#pragma once

#include "Models/TopLevelItem.h"

#include <QList>
#include <QSet>
#include <QUuid>

#include <functional>

// The display order's entries of the environments an unreadable environments file holds: out of the order
// the screens show, and back in the order written, each after the entry it followed when the order was
// last read or written (first when none of those is left), so that the file put back finds them in place.
class UnreadOrderEntries {
public:
    // Keeps the environment entries of the order read whose environment did not load.
    void keep(const QList<TopLevelItem> &orderRead, const std::function<bool(const QUuid &)> &loaded);
    void clear() { m_ids.clear(); }

    // The order to write: the shown order with the kept entries in their places.
    QList<TopLevelItem> placedIn(const QList<TopLevelItem> &shown);

private:
    QSet<QUuid> m_ids;
    QList<TopLevelItem> m_lastOrder;
};
