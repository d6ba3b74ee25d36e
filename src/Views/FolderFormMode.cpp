/*
 * Builds the two form modes and names each: one fixed name for creating, and the edited folder's
 * id in the name for editing.
 */
#include "FolderFormMode.h"

#include "Models/UuidString.h"

FolderFormMode FolderFormMode::create() {
    return FolderFormMode(Kind::Create);
}

FolderFormMode FolderFormMode::edit(const EnvironmentFolder &folder) {
    FolderFormMode mode(Kind::Edit);
    mode.m_folder = folder;
    return mode;
}

QString FolderFormMode::id() const {
    if (m_kind == Kind::Create)
        return QStringLiteral("folder:create");
    return QStringLiteral("folder:") + UuidString::format(m_folder.id);
}
