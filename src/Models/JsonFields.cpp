/*
 * Reads typed fields out of JSON objects for the model parsers. Each reader gives nothing on
 * failure and, when error is non-null, a message naming the key. The optional readers return a
 * nested optional, so an absent key differs from a bad value.
 */
#include "JsonFields.h"

#include "UuidString.h"

#include <QJsonValue>

#include <cmath>

namespace {

// Returns nullopt so that callers of any optional type can write return fail(...).
std::nullopt_t fail(QString *error, const QString &text) {
    if (error) {
        *error = text;
    }
    return std::nullopt;
}

QString quoted(const QString &key) {
    return '"' + key + '"';
}

} // namespace

namespace JsonFields {

std::optional<QJsonObject> object(const QJsonValue &value, const QString &what, QString *error) {
    if (!value.isObject()) {
        return fail(error, "expected " + what);
    }
    return value.toObject();
}

// E.g. 3.0 gives 3 and 3.5 gives nothing. A value Qt already holds as a 64-bit integer is taken
// exactly, without going through a double.
std::optional<qint64> wholeNumber(const QJsonValue &value) {
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong) {
        return variant.toLongLong();
    }
    // NaN fails the first test because it equals nothing, and infinities fail the bounds; -2^63 is
    // exact and allowed.
    const double number = value.toDouble();
    // 2^63 is the first double past the range of qint64.
    if (std::trunc(number) != number || number < -9223372036854775808.0 || number >= 9223372036854775808.0) {
        return std::nullopt;
    }
    return static_cast<qint64>(number);
}

std::optional<QString> requiredString(const QJsonObject &object, const QString &key, QString *error) {
    const QJsonValue value = object.value(key);
    // A null counts as missing, so a key set to null gets the missing-value message.
    if (value.isUndefined() || value.isNull()) {
        return fail(error, "missing value for key " + quoted(key));
    }
    if (!value.isString()) {
        return fail(error, "expected a string for key " + quoted(key));
    }
    return value.toString();
}

std::optional<QUuid> requiredUuid(const QJsonObject &object, const QString &key, QString *error) {
    const std::optional<QString> text = requiredString(object, key, error);
    if (!text) {
        return std::nullopt;
    }
    // Reached only with a string, so the message can quote the text that failed to parse.
    const std::optional<QUuid> id = UuidString::parse(*text);
    if (!id) {
        return fail(error, "invalid UUID string for key " + quoted(key) + ": " + *text);
    }
    return id;
}

std::optional<qint64> requiredInteger(const QJsonObject &object, const QString &key, QString *error) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        return fail(error, "missing value for key " + quoted(key));
    }
    const std::optional<qint64> number = wholeNumber(value);
    if (!number) {
        return fail(error, "expected an integer for key " + quoted(key));
    }
    return number;
}

std::optional<std::optional<qint64>> optionalInteger(const QJsonObject &object, const QString &key,
                                                     QString *error) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        // An engaged outer optional holding an empty inner one: the key is absent, which is not an
        // error.
        return std::optional<qint64>();
    }
    const std::optional<qint64> number = wholeNumber(value);
    if (!number) {
        return fail(error, "expected an integer for key " + quoted(key));
    }
    return number;
}

std::optional<std::optional<QUuid>> optionalUuid(const QJsonObject &object, const QString &key,
                                                 QString *error) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::optional<QUuid>();
    }
    // Rereads the key through requiredUuid, so the string and UUID checks and their messages match
    // the required case.
    const std::optional<QUuid> id = requiredUuid(object, key, error);
    if (!id) {
        return std::nullopt;
    }
    return id;
}

} // namespace JsonFields
