#pragma once

#include "Models/DevEnvironment.h"
#include "Models/EnvironmentFolder.h"
#include "Models/PortInfo.h"

#include <QString>

#include <optional>

class EnvironmentStore;

// Records as the user adds them, for the tests' stores.
namespace TestRecords {

// An environment running the command in /srv/<name>, in the folder given.
DevEnvironment environment(const QString &name, std::optional<QUuid> folderId = std::nullopt,
                           const QString &command = QStringLiteral("npm run dev"));
EnvironmentFolder folder(const QString &name);

// A port as the lister reports it, its address and user as long as they come (an IPv6 address written out
// in full, a service account's name), its process running the command.
PortInfo portWithLongValues(const QString &processName, const QString &command, ProcessType processType);

// Deletes every environment and folder: the sandbox's data folder lives as long as the test executable,
// and each case starts from an empty store.
void clear(EnvironmentStore &store);

} // namespace TestRecords
