#pragma once

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// Strict readers of one member of a JSON object. A required member that is missing, null or of another
// type fails; an optional member that is missing or null reads as absent, one of another type fails.
// On failure they give nothing and set *error to a description naming the key.
namespace JsonFields {

// The value as an object; fails with "expected <what>" when it is anything else.
std::optional<QJsonObject> object(const QJsonValue &value, const QString &what, QString *error);

std::optional<QString> requiredString(const QJsonObject &object, const QString &key, QString *error);
std::optional<QUuid> requiredUuid(const QJsonObject &object, const QString &key, QString *error);
std::optional<qint64> requiredInteger(const QJsonObject &object, const QString &key, QString *error);

// Optional members: the outer optional is the success of the reading, the inner one the value.
std::optional<std::optional<qint64>> optionalInteger(const QJsonObject &object, const QString &key,
                                                     QString *error);
std::optional<std::optional<QUuid>> optionalUuid(const QJsonObject &object, const QString &key,
                                                 QString *error);

// A whole JSON number that fits a signed 64-bit integer.
std::optional<qint64> wholeNumber(const QJsonValue &value);

} // namespace JsonFields
