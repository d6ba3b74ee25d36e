#pragma once

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// A folder that groups environments.
struct EnvironmentFolder {
    QUuid id = QUuid::createUuid();
    QString name;

    bool operator==(const EnvironmentFolder &) const = default;

    QJsonObject toJson() const;
    // "id" and "name" are required; unknown keys are ignored.
    static std::optional<EnvironmentFolder> fromJson(const QJsonValue &value, QString *error = nullptr);
};

size_t qHash(const EnvironmentFolder &folder, size_t seed = 0) noexcept;
