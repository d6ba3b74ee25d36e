#pragma once

#include "Views/AppTab.h"

#include <QWidget>

class QAbstractButton;

// The list screen's two-tab switcher, "Environments" and "Ports", sharing the width equally. It shows the
// caller's selected tab and reports clicks; clicking the selected tab changes nothing.
class TabPickerView : public QWidget {
    Q_OBJECT

public:
    explicit TabPickerView(AppTab selectedTab, QWidget *parent = nullptr);

    AppTab selectedTab() const { return m_selectedTab; }
    void setSelectedTab(AppTab tab);

Q_SIGNALS:
    // Emitted once per change of the selected tab, by a click or by setSelectedTab().
    void selectedTabChanged(AppTab tab);

private:
    AppTab m_selectedTab;
    QAbstractButton *m_environments;
    QAbstractButton *m_ports;
};
