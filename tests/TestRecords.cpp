#include "TestRecords.h"

#include "Services/EnvironmentStore.h"

namespace TestRecords {

DevEnvironment environment(const QString &name, std::optional<QUuid> folderId, const QString &command) {
    DevEnvironment record;
    record.name = name;
    record.command = command;
    record.workingDirectory = QStringLiteral("/srv/") + name;
    record.folderId = folderId;
    return record;
}

EnvironmentFolder folder(const QString &name) {
    EnvironmentFolder record;
    record.name = name;
    return record;
}

void clear(EnvironmentStore &store) {
    while (!store.environments().isEmpty())
        store.deleteEnvironment(store.environments().first());
    while (!store.folders().isEmpty())
        store.deleteFolder(store.folders().first());
}

} // namespace TestRecords
