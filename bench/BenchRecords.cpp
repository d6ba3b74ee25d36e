/*
 * Builds what the benchmarks load into the store: numbered environments, a JSON export bundle of
 * them and the median of timings. The bundle's folder and display order are filled while the
 * environments are made, and both are dropped when no environment sits in the folder.
 */
#include "BenchRecords.h"

#include "Models/EnvironmentFolder.h"
#include "Models/TopLevelItem.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace BenchRecords {

DevEnvironment environmentNamed(int index) {
    // The port follows the index, so index 2 listens on 3002.
    return DevEnvironment{.name = QStringLiteral("service %1").arg(index),
                          .command =
                              QStringLiteral("cd apps/web && npm run dev -- --port %1").arg(3000 + index),
                          .workingDirectory = QStringLiteral("/home/dev/projects/service-%1").arg(index),
                          .ide = IDEType::VSCode};
}

QByteArray bundle(int count, int folderMembers) {
    const EnvironmentFolder folder{QUuid::createUuid(), QStringLiteral("Clients")};
    QJsonArray environments;
    // The folder's entry goes in first; folder members get its id instead of an entry of their
    // own.
    QJsonArray order{TopLevelItem{TopLevelItem::Kind::Folder, folder.id}.toJson()};
    for (int index = 0; index < count; ++index) {
        DevEnvironment environment = environmentNamed(index);
        if (index < folderMembers)
            environment.folderId = folder.id;
        else
            order.append(TopLevelItem{TopLevelItem::Kind::Env, environment.id}.toJson());
        environments.append(environment.toJson());
    }
    const bool folders = folderMembers > 0;
    // With no members, order still holds the folder's entry but is written out empty.
    return QJsonDocument(QJsonObject{{"environments", environments},
                                     {"folders", folders ? QJsonArray{folder.toJson()} : QJsonArray()},
                                     {"topLevelOrder", folders ? order : QJsonArray()},
                                     {"version", 1}})
        .toJson();
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    // With an even count this takes the upper middle: {1, 2, 3, 4} gives 3.
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace BenchRecords
