#pragma once

#include <QString>
#include <QUuid>

#include <optional>

// The standard string form of an identifier: 36 characters, upper-case hexadecimal digits in groups of
// 8-4-4-4-12 joined by hyphens. Used in files, user-defaults keys and file names.
namespace UuidString {

QString format(const QUuid &id);
// The same characters as Latin-1 bytes.
QByteArray formatLatin1(const QUuid &id);

// Reads exactly the 36-character form, in either case; braces or other forms do not read.
std::optional<QUuid> parse(const QString &text);

} // namespace UuidString
