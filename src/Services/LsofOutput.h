#pragma once

#include "Models/PortInfo.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QStringView>

#include <optional>

// The table that `lsof -iTCP -sTCP:LISTEN -P -n +c 0` prints, read into port records. Pure functions:
// the text is outside input, and nothing here trusts its shape.
namespace LsofOutput {

// The output split at line feeds, empty lines dropped.
QStringList lines(QStringView output);

// A line split at blanks; runs of blanks count as one separator, tabs are not separators.
QList<QStringView> columns(QStringView line);

// Optional leading "+" or "-", then ASCII digits only; nothing when it does not read or overflows.
std::optional<qint64> readInteger(QStringView text);

// Every process id in the second column of the lines after the header.
QSet<qint32> processIds(const QStringList &lines);

// The records of all lines after the header, one per port and process (the earlier line wins), sorted
// by port with lines of the same port kept in their order. Lines that do not read are left out.
// commands maps a process id to its command line; a process without an entry gets its name. kernelNames
// maps a process id to the kernel's name of the process, which stands in for a name that lsof cut
// (see processName).
QList<PortInfo> parse(const QStringList &lines, const QHash<qint32, QString> &commands,
                      const QHash<qint32, QString> &kernelNames = {});

// The name lsof gave (escapes decoded), unless it is not valid UTF-8 (it holds U+FFFD) or it was cut
// short of the kernel's name: then the kernel's name, when there is one.
QString processName(const QString &listerName, const std::optional<QString> &kernelName);

// Reads "host:port", "[ipv6]:port" or ":port" (host "*"); nothing without a port in 1...65535.
std::optional<PortInfo> parseAddress(QStringView address, const QString &processName, qint32 pid,
                                     const QString &user, const QString &command, const QString &fd);

// Decodes the \xHH escapes lsof writes for bytes it does not print plainly. Consecutive escapes that
// spell a UTF-8 character decode to it; invalid sequences become U+FFFD; a backslash that does not
// start a complete escape stays as it is.
QString decodeEscapes(const QString &name);

} // namespace LsofOutput
