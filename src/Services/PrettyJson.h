#pragma once

#include <QByteArray>
#include <QJsonValue>

// The text form of the data files: UTF-8, every array element and object member on its own line
// indented by two spaces per level, members as `"key" : value` in ascending key order, "/" written
// as "\/", empty containers as [] and {}, and no line feed after the last bracket.
namespace PrettyJson {

QByteArray write(const QJsonValue &value);

} // namespace PrettyJson
