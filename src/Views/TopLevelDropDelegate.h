#pragma once

#include "Models/TopLevelItem.h"

#include <Qt>

#include <optional>

class EnvironmentStore;

// The drop side of re-ordering the environments list's top level, one per top-level row: while a
// top-level entry is dragged over this row, the entry moves to this row's place at once; the order is
// written when the entry is dropped on a top-level row. Works from the dragged entry the list remembers,
// never from the drag's payload.
class TopLevelDropDelegate {
public:
    TopLevelDropDelegate(const TopLevelItem &target, EnvironmentStore *store,
                         std::optional<TopLevelItem> *dragged, bool canReorder);

    const TopLevelItem &target() const { return m_target; }

    bool validateDrop() const;
    // The live move: the dragged entry takes the target's index; nothing is saved.
    void dropEntered();
    // Move while re-ordering is possible, otherwise no drop.
    Qt::DropAction dropUpdated() const;
    void dropExited() {}
    // Saves the order, forgets the dragged entry and accepts the drop; refuses it while re-ordering is
    // not possible.
    bool performDrop();

private:
    TopLevelItem m_target;
    EnvironmentStore *m_store;
    std::optional<TopLevelItem> *m_dragged;
    bool m_canReorder;
};
