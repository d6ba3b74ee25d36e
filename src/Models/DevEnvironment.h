#pragma once

#include "IDEType.h"
#include "RunStatus.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// A named shell command with a working directory, an editor, an optional port and an optional folder.
// status and pid are run-time state: never written, and every record read from JSON is stopped.
struct DevEnvironment {
    QUuid id = QUuid::createUuid();
    QString name;
    QString command;
    QString workingDirectory;
    IDEType ide = IDEType::None;
    std::optional<qint64> port;
    std::optional<QUuid> folderId; // absent: top level
    RunStatus status = RunStatus::Stopped;
    std::optional<qint32> pid;

    bool operator==(const DevEnvironment &) const = default;

    QJsonObject toJson() const;
    // Gives nothing, with *error set, when a required key is missing, null or of another type, a UUID
    // does not read or "ide" is not a known editor. Unknown keys are ignored.
    static std::optional<DevEnvironment> fromJson(const QJsonValue &value, QString *error = nullptr);
};
