/*
 * Writes an environment as a JSON object and reads one back. Reading chains each field on the one
 * before, so the first failure stops the rest and its message stays in *error.
 */
#include "DevEnvironment.h"

#include "JsonFields.h"
#include "UuidString.h"

// status and pid are left out; port and folderId appear only when present.
QJsonObject DevEnvironment::toJson() const {
    QJsonObject object{
        {"id", UuidString::format(id)},         {"name", name},      {"command", command},
        {"workingDirectory", workingDirectory}, {"ide", toRaw(ide)},
    };
    if (port) {
        object.insert("port", *port);
    }
    if (folderId) {
        object.insert("folderId", UuidString::format(*folderId));
    }
    return object;
}

std::optional<DevEnvironment> DevEnvironment::fromJson(const QJsonValue &value, QString *error) {
    const std::optional<QJsonObject> record = JsonFields::object(value, "an environment object", error);
    if (!record) {
        return std::nullopt;
    }
    const QJsonObject &object = *record;
    const auto id = JsonFields::requiredUuid(object, "id", error);
    const auto name = id ? JsonFields::requiredString(object, "name", error) : std::nullopt;
    const auto command = name ? JsonFields::requiredString(object, "command", error) : std::nullopt;
    const auto directory =
        command ? JsonFields::requiredString(object, "workingDirectory", error) : std::nullopt;
    const auto ideText = directory ? JsonFields::requiredString(object, "ide", error) : std::nullopt;
    const auto ide = ideText ? fromRaw<IDEType>(*ideText) : std::nullopt;
    // fromRaw sets no message, so an unknown editor name is reported here.
    if (ideText && !ide && error) {
        *error = "unknown editor for key \"ide\": " + *ideText;
    }
    // These readers return an optional of an optional. An empty outer value means a bad value and
    // an empty inner value means an absent key, so a missing port still lets folderId be read.
    const auto port = ide ? JsonFields::optionalInteger(object, "port", error) : std::nullopt;
    const auto folderId = port ? JsonFields::optionalUuid(object, "folderId", error) : std::nullopt;
    if (!folderId) {
        return std::nullopt;
    }
    DevEnvironment environment{*id, *name, *command, *directory, *ide, *port, *folderId};
    return environment;
}
