#pragma once

#include "Models/DevEnvironment.h"
#include "Models/EnvironmentFolder.h"
#include "Models/TopLevelItem.h"

#include <QByteArray>
#include <QList>

// The bytes of the store's two data files and of its export bundle, written straight from the records in
// the text form of PrettyJson: what each record's toJson() gives, members in key order, optional values
// left out when absent.
namespace StoreFileText {

// The environments file: one array of environment objects, in list order.
QByteArray environments(const QList<DevEnvironment> &environments);
// The folders file: {"folders", "topLevelOrder"}.
QByteArray folders(const QList<EnvironmentFolder> &folders, const QList<TopLevelItem> &order);
// The export bundle: {"environments", "folders", "topLevelOrder", "version": 1}.
QByteArray exportBundle(const QList<DevEnvironment> &environments, const QList<EnvironmentFolder> &folders,
                        const QList<TopLevelItem> &order);

} // namespace StoreFileText
