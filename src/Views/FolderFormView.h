#pragma once

#include "FolderFormMode.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>

class EnvironmentStore;
class FormHeader;
class IconEditorView;
class TextField;

// The form that creates a folder or renames one, sets or removes its icon, and deletes an existing folder
// after a confirmation. The store changes only on "Add", "Save" or a confirmed "Delete"; "Cancel" discards
// the input.
class FolderFormView : public QWidget {
    Q_OBJECT

public:
    FolderFormView(EnvironmentStore *store, const FolderFormMode &mode, std::function<void()> onDone,
                   std::function<void()> onCancel, QWidget *parent = nullptr);

    // The id a new folder gets, or the edited folder's id.
    QUuid workingFolderId() const { return m_workingFolderId; }
    // The folder's icon: under the working id, so an icon set before "Add" is the new folder's.
    IconEditorView *iconEditor() const { return m_icon; }
    bool isValid() const;
    // "Delete "<trimmed name, or folder when blank>"?"
    QString deleteAlertTitle() const;

private:
    void saveFolder();
    void confirmDelete();

    QPointer<EnvironmentStore> m_store;
    FolderFormMode m_mode;
    std::function<void()> m_onDone;
    std::function<void()> m_onCancel;
    QUuid m_workingFolderId = QUuid::createUuid();
    FormHeader *m_header;
    IconEditorView *m_icon;
    TextField *m_name;
};
