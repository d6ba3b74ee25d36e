#pragma once

#include "Models/DevEnvironment.h"
#include "Models/EnvironmentFolder.h"
#include "Models/TopLevelItem.h"

#include <QByteArrayView>
#include <QList>

#include <optional>

// Reads the store's two data files straight into records, without a JSON tree: a hundred thousand records
// load in a fraction of the time. It takes only the plain form the store writes (the file's arrays of
// objects whose members are the record's own, each at most once, strings and, for "port" and "folderId",
// null or a whole number of at most 15 digits) and gives nothing for anything else, valid or not: the
// general reader (QJsonDocument and the records' fromJson) then decides, and gives the same records for
// what this one takes.
namespace StoreFileReader {

std::optional<QList<DevEnvironment>> environments(QByteArrayView text);

struct Folders {
    QList<EnvironmentFolder> folders;
    QList<TopLevelItem> topLevelOrder;
};
std::optional<Folders> folders(QByteArrayView text);

} // namespace StoreFileReader
