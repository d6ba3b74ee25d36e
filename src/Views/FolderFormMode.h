#pragma once

#include "Models/EnvironmentFolder.h"

#include <QString>

// How the folder form was opened: to create a folder, or to edit one.
class FolderFormMode {
public:
    enum class Kind { Create, Edit };

    static FolderFormMode create();
    static FolderFormMode edit(const EnvironmentFolder &folder);

    Kind kind() const { return m_kind; }
    // The folder being edited (Edit only).
    const EnvironmentFolder &folder() const { return m_folder; }

    // The identity: "folder:create", or "folder:" + the edited folder's id.
    QString id() const;

    bool operator==(const FolderFormMode &) const = default;

private:
    explicit FolderFormMode(Kind kind)
        : m_kind(kind) {}

    Kind m_kind;
    EnvironmentFolder m_folder;
};
