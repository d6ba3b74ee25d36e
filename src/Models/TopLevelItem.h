#pragma once

#include "RawValue.h"

#include <QJsonObject>
#include <QUuid>

#include <optional>

// One entry of the top-level display order of the environments list: a folder or an environment
// without folder.
struct TopLevelItem {
    enum class Kind { Folder, Env };

    Kind kind = Kind::Env;
    QUuid id;

    bool operator==(const TopLevelItem &) const = default;

    QJsonObject toJson() const;
    // "kind" ("folder" or "env") and "id" are required; unknown keys are ignored.
    static std::optional<TopLevelItem> fromJson(const QJsonValue &value, QString *error = nullptr);
};

QString toRaw(TopLevelItem::Kind kind);
template <> std::optional<TopLevelItem::Kind> fromRaw<TopLevelItem::Kind>(const QString &raw);

size_t qHash(const TopLevelItem &item, size_t seed = 0) noexcept;
