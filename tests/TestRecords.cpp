/*
 * Builds records with fixed, recognisable values for tests, and empties a store of every
 * environment and folder.
 */
#include "TestRecords.h"

#include "Services/EnvironmentStore.h"

namespace TestRecords {

DevEnvironment environment(const QString &name, std::optional<QUuid> folderId, const QString &command) {
    DevEnvironment record;
    record.name = name;
    record.command = command;
    // The working directory comes from the name, e.g. "api" gives /srv/api.
    record.workingDirectory = QStringLiteral("/srv/") + name;
    record.folderId = folderId;
    return record;
}

EnvironmentFolder folder(const QString &name) {
    EnvironmentFolder record;
    record.name = name;
    return record;
}

PortInfo portWithLongValues(const QString &processName, const QString &command, ProcessType processType) {
    PortInfo port;
    // Fixed values, so tests can look for them in what is shown.
    port.port = 54321;
    port.pid = 4242;
    port.fd = QStringLiteral("23u");
    port.processName = processName;
    port.address = QStringLiteral("[2001:0db8:85a3:0000:0000:8a2e:0370:7334]");
    port.user = QStringLiteral("service-account-for-the-build-farm");
    port.command = command;
    port.processType = processType;
    return port;
}

void clear(EnvironmentStore &store) {
    // Re-reads the store after every delete and stops only when it reports none. Environments are
    // deleted before folders.
    while (!store.environments().isEmpty())
        store.deleteEnvironment(store.environments().first());
    while (!store.folders().isEmpty())
        store.deleteFolder(store.folders().first());
}

} // namespace TestRecords
