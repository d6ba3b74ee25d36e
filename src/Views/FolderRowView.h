#pragma once

#include "Helpers/HoverRow.h"
#include "Models/EnvironmentFolder.h"

#include <functional>

class UserTextLabel;
class QLabel;
class RowAction;
class TapToggleModifier;

// One folder: its icon, its name, how many environments it holds and whether one of them runs. With
// onToggle, a click on the row expands or collapses it and the chevron points up or down; with onAddEnv,
// a "+" button shows while the pointer is over the row. Without onToggle the chevron points right and
// clicks reach the widget that holds the row.
class FolderRowView : public HoverRow {
    Q_OBJECT

public:
    struct State {
        EnvironmentFolder folder;
        int childCount = 0;
        bool isExpanded = false;
        bool hasRunningChild = false;
        bool operator==(const State &) const = default;
    };

    FolderRowView(const State &state, std::function<void()> onToggle, std::function<void()> onAddEnv,
                  QWidget *parent = nullptr);

    const State &state() const { return m_state; }
    // New values from the builder; the actions stay.
    void setState(const State &state, std::function<void()> onToggle, std::function<void()> onAddEnv);

    // "1 env", otherwise the count followed by " envs".
    static QString countText(int childCount);

protected:
    void hoverChanged(bool hovering) override;

private:
    void refresh();
    void updateTapToggle();
    void refreshIcon();

    State m_state;
    std::function<void()> m_onToggle;
    TapToggleModifier *m_tapToggle = nullptr;
    std::function<void()> m_onAddEnv;

    QLabel *m_icon;
    UserTextLabel *m_name;
    QLabel *m_count;
    QLabel *m_runningMark;
    RowAction *m_addButton;
    QLabel *m_chevron;
};
