/*
 * Per-row drop handling for re-ordering the top level. dropEntered moves the remembered dragged
 * entry to this row's index in the store's order as soon as the pointer enters. performDrop only
 * writes that already-changed order and clears the dragged slot that the rows' delegates point at.
 */
#include "TopLevelDropDelegate.h"

#include "Services/EnvironmentStore.h"

TopLevelDropDelegate::TopLevelDropDelegate(const TopLevelItem &target, EnvironmentStore *store,
                                           std::optional<TopLevelItem> *dragged, bool canReorder)
    : m_target(target)
    , m_store(store)
    , m_dragged(dragged)
    , m_canReorder(canReorder) {}

bool TopLevelDropDelegate::validateDrop() const {
    return m_canReorder && m_dragged->has_value();
}

void TopLevelDropDelegate::dropEntered() {
    if (!validateDrop())
        return;
    const TopLevelItem dragged = **m_dragged;
    if (dragged == m_target)
        return;
    const QList<TopLevelItem> &order = m_store->topLevelOrder();
    const qsizetype source = order.indexOf(dragged);
    const qsizetype target = order.indexOf(m_target);
    // When either entry is not in the store's order, nothing moves.
    if (source < 0 || target < 0)
        return;
    m_store->moveTopLevelItem(int(source), int(target));
}

Qt::DropAction TopLevelDropDelegate::dropUpdated() const {
    return m_canReorder ? Qt::MoveAction : Qt::IgnoreAction;
}

bool TopLevelDropDelegate::performDrop() {
    if (!m_canReorder)
        return false;
    // The order already changed during dropEntered, so only writing it remains. The dragged slot
    // is cleared so that later enter events on other rows act on nothing.
    m_store->saveFolders();
    m_dragged->reset();
    return true;
}
