#pragma once

#include "EnvironmentsListModel.h"
#include "Models/TopLevelItem.h"
#include "StoreChangeCall.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <optional>

class ContentView;
class EmptyStateView;
class EnvironmentStore;
class LazyRowStack;
class QPushButton;
class SearchBar;
class TopLevelDropDelegate;

// The environments tab: the top level in its saved order with folders that expand in place, or, while
// a search text is set, the flat list of matching environments; the search bar from 4 environments on;
// the empty state when there is nothing at all. Rows carry their context menus, and the top-level rows
// can be dragged into a new order. Reads and changes the root view's list state.
class EnvironmentsListView : public QWidget {
    Q_OBJECT

public:
    using Entry = EnvironmentsListModel::Entry;

    explicit EnvironmentsListView(ContentView *root, QWidget *parent = nullptr);

    // What the list shows now, top to bottom, dividers included.
    const QList<Entry> &entries() const { return m_entries; }
    const EnvironmentsListModel &model() const { return m_model; }
    LazyRowStack *rows() const { return m_rows; }

    // The context menus' actions. Those that add or remove a row first size the popover for the list
    // as it will be.
    void edit(const DevEnvironment &environment);
    void duplicate(const DevEnvironment &environment);
    void deleteEnvironment(const DevEnvironment &environment);
    void editFolder(const EnvironmentFolder &folder);
    void deleteFolder(const EnvironmentFolder &folder);

    // The drop delegate of a top-level entry, as the rows use it.
    TopLevelDropDelegate dropDelegate(const TopLevelItem &target) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The store publishes several signals for one change: the list follows once. A change that leaves
    // every row in its place (a run, a stop, a rename) only brings the rows in view up to date.
    void storeChanged();
    void showStoreChanges();
    void rebuild();
    QWidget *createRow(int index);
    void updateRow(QWidget *widget, int index);
    QPushButton *envRowButton(const Entry &entry);
    FolderRowView *folderRow(const Entry &entry);
    std::function<void()> addEnvironmentAction(const Entry &entry) const;
    void showEnvironmentMenu(QWidget *row, const QPoint &position);
    void showFolderMenu(FolderRowView *row, const QPoint &position);
    void requestHeight(int envDelta, int topLevelDelta) const;
    bool canReorder() const;

    // Drag and drop of the top level.
    bool handleDragSource(QWidget *row, QEvent *event);
    void startDrag(QPointer<QWidget> row, const TopLevelItem &item);
    QPixmap dragPreview(QWidget *row, const TopLevelItem &item) const;
    bool handleDropEvent(QEvent *event);
    std::optional<TopLevelItem> dropTargetAt(const QPoint &position) const;

    ContentView *m_root;
    EnvironmentStore *m_store;
    EmptyStateView *m_empty;
    QWidget *m_searchArea;
    SearchBar *m_searchBar;
    LazyRowStack *m_rows;
    QWidget *m_list;
    EnvironmentsListModel &m_model;
    // The model's entries that the rows show, and the build that made them: another list screen, made
    // while this one goes, may build the model anew.
    QList<Entry> m_entries;
    int m_shownBuild = -1;
    // The change that rebuilds the list now runs inside an animation.
    bool m_animatedChange = false;
    bool m_pendingChangeAnimated = false;
    StoreChangeCall m_storeChanged;

    QPointer<QWidget> m_pressedRow;
    QPoint m_pressPosition;
    std::optional<TopLevelItem> m_dropTarget;
};
