/*
 * Serialises a folder as an id and a name, reads it back with the shared field checks, and hashes
 * it for Qt containers.
 */
#include "EnvironmentFolder.h"

#include "JsonFields.h"
#include "UuidString.h"

#include <QHashFunctions>

QJsonObject EnvironmentFolder::toJson() const {
    return QJsonObject{{"id", UuidString::format(id)}, {"name", name}};
}

std::optional<EnvironmentFolder> EnvironmentFolder::fromJson(const QJsonValue &value, QString *error) {
    const std::optional<QJsonObject> record = JsonFields::object(value, "a folder object", error);
    if (!record) {
        return std::nullopt;
    }
    const QJsonObject &object = *record;
    const auto id = JsonFields::requiredUuid(object, "id", error);
    // name is read only when id succeeded, so *error keeps the first failure.
    const auto name = id ? JsonFields::requiredString(object, "name", error) : std::nullopt;
    if (!name) {
        return std::nullopt;
    }
    return EnvironmentFolder{*id, *name};
}

size_t qHash(const EnvironmentFolder &folder, size_t seed) noexcept {
    // Hashes both fields, matching the defaulted == that compares both.
    return qHashMulti(seed, folder.id, folder.name);
}
