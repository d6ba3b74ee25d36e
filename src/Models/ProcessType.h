#pragma once

#include "RawValue.h"

#include <QHashFunctions>
#include <QList>

// The kind of program behind a listening port, decided from its process name.
enum class ProcessType { WebServer, Database, Development, System, Other };

// Every case, in declaration order.
const QList<ProcessType> &allProcessTypes();

// The display text: "Web Server", "Database", "Development", "System", "Other".
QString toRaw(ProcessType type);
template <> std::optional<ProcessType> fromRaw<ProcessType>(const QString &raw);

// Classifies a process name by keywords (case-insensitive substrings), trying web servers, databases,
// development tools and system services in that order; Other when none matches.
ProcessType detectProcessType(const QString &processName);

inline size_t qHash(ProcessType type, size_t seed = 0) noexcept {
    return qHash(toRaw(type), seed);
}
