/*
 * Converts top-level order entries to and from JSON objects holding a kind string and an
 * upper-case identifier, and hashes them for Qt's hashed containers.
 */
#include "TopLevelItem.h"

#include "JsonFields.h"
#include "UuidString.h"

#include <QHashFunctions>

QString toRaw(TopLevelItem::Kind kind) {
    return kind == TopLevelItem::Kind::Folder ? QStringLiteral("folder") : QStringLiteral("env");
}

template <> std::optional<TopLevelItem::Kind> fromRaw<TopLevelItem::Kind>(const QString &raw) {
    if (raw == QLatin1String("folder")) {
        return TopLevelItem::Kind::Folder;
    }
    if (raw == QLatin1String("env")) {
        return TopLevelItem::Kind::Env;
    }
    return std::nullopt;
}

QJsonObject TopLevelItem::toJson() const {
    return QJsonObject{{"kind", toRaw(kind)}, {"id", UuidString::format(id)}};
}

std::optional<TopLevelItem> TopLevelItem::fromJson(const QJsonValue &value, QString *error) {
    const std::optional<QJsonObject> record = JsonFields::object(value, "an order entry object", error);
    if (!record) {
        return std::nullopt;
    }
    const QJsonObject &object = *record;
    // Each step runs only when the one before succeeded, so *error keeps the first failure's
    // description: requiredString reports a missing kind, and the branch below reports an unknown
    // one.
    const auto kindText = JsonFields::requiredString(object, "kind", error);
    const auto kind = kindText ? fromRaw<TopLevelItem::Kind>(*kindText) : std::nullopt;
    if (kindText && !kind && error) {
        *error = "unknown kind for key \"kind\": " + *kindText;
    }
    const auto id = kind ? JsonFields::requiredUuid(object, "id", error) : std::nullopt;
    // The id is absent whenever the kind text, the kind or the id failed, so this one check covers
    // all three.
    if (!id) {
        return std::nullopt;
    }
    return TopLevelItem{*kind, *id};
}

size_t qHash(const TopLevelItem &item, size_t seed) noexcept {
    return qHashMulti(seed, static_cast<int>(item.kind), item.id);
}
