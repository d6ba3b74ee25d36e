#pragma once

#include "Models/EnvironmentFolder.h"
#include "StoreChangeCall.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class EnvironmentStore;
class LazyRowStack;
class QPushButton;
class QStackedLayout;

// The folders screen: every folder of the store in its order, with its environment count and running
// mark, or an empty state while there is none. A click on a row (or its "Edit") opens the folder's
// form; "Delete" in a row's menu deletes the folder at once, its environments staying at the top level.
class FoldersListView : public QWidget {
    Q_OBJECT

public:
    FoldersListView(EnvironmentStore *store, std::function<void()> onBack, std::function<void()> onAddFolder,
                    std::function<void(const EnvironmentFolder &)> onEditFolder, QWidget *parent = nullptr);

    LazyRowStack *rows() const { return m_rows; }

    // The row menu's "Delete": sizes the popover for one folder fewer, then deletes.
    void deleteFolder(const EnvironmentFolder &folder);

private:
    QWidget *header(std::function<void()> onBack);
    QWidget *emptyState();
    void refresh();
    QPushButton *createRow(int index);
    void updateRow(QWidget *widget, int index);
    void showMenu(QWidget *row, const QPoint &position);

    QPointer<EnvironmentStore> m_store;
    std::function<void()> m_onAddFolder;
    std::function<void(const EnvironmentFolder &)> m_onEditFolder;
    QStackedLayout *m_content;
    QWidget *m_empty;
    LazyRowStack *m_rows;
    // The folder shown by each row item (dividers included, as absent ones).
    QList<std::optional<EnvironmentFolder>> m_rowFolders;
    // The rows follow the store once per change.
    StoreChangeCall m_storeChanged;
};
