#pragma once

#include "AppTab.h"
#include "StoreChangeCall.h"

#include <QPointer>
#include <QWidget>

class ContentView;
class QVBoxLayout;
class TabPickerView;
class ToolbarView;

// The list screen: the toolbar, a divider, the tab switcher and the selected tab's content, which is
// replaced by a new one at every change of tab, fading over 0.15 s.
class ListContentView : public QWidget {
    Q_OBJECT

public:
    explicit ListContentView(ContentView *root, QWidget *parent = nullptr);

    ToolbarView *toolbar() const { return m_toolbar; }
    // The content of the selected tab.
    QWidget *tabContent() const { return m_content; }

private:
    void buildToolbar();
    void showTab(AppTab tab, bool fade);
    int runningCount() const;
    void updateRunningCount();

    ContentView *m_root;
    QVBoxLayout *m_layout;
    ToolbarView *m_toolbar = nullptr;
    TabPickerView *m_tabs;
    QWidget *m_contentArea;
    QWidget *m_content = nullptr;
    // The toolbar's running count follows the store once per change.
    StoreChangeCall m_storeChanged;
};
