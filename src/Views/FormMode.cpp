/*
 * Builds each form mode through a factory that sets only the fields its kind reads, leaving the
 * others at their defaults, and derives an identity string from the kind and those fields.
 */
#include "FormMode.h"

#include "Models/UuidString.h"

FormMode FormMode::create() {
    return FormMode(Kind::Create);
}

FormMode FormMode::createPrefilled(const QString &name, const QString &workingDirectory) {
    FormMode mode(Kind::CreatePrefilled);
    mode.m_name = name;
    mode.m_workingDirectory = workingDirectory;
    return mode;
}

FormMode FormMode::createInFolder(const QUuid &folderId, const QString &workingDirectory) {
    FormMode mode(Kind::CreateInFolder);
    mode.m_folderId = folderId;
    mode.m_workingDirectory = workingDirectory;
    return mode;
}

FormMode FormMode::edit(const DevEnvironment &environment) {
    FormMode mode(Kind::Edit);
    mode.m_environment = environment;
    return mode;
}

QString FormMode::id() const {
    switch (m_kind) {
    case Kind::Create:
        return QStringLiteral("create");
    case Kind::CreatePrefilled:
        // The name is not part of the id, so two prefilled modes with the same directory but
        // different names get the same id.
        return QStringLiteral("create:") + m_workingDirectory;
    case Kind::CreateInFolder:
        return QStringLiteral("create:folder:") + UuidString::format(m_folderId);
    case Kind::Edit:
        return UuidString::format(m_environment.id);
    }
    // Reached only when m_kind holds a value outside the enum; the id is then an empty string.
    return {};
}
