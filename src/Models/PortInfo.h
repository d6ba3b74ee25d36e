#pragma once

#include "ProcessType.h"

#include <QString>

// One listening TCP socket and the process that owns it. Filled once by the port scanner.
struct PortInfo {
    qint64 port = 0; // 1...65535
    qint32 pid = 0;
    QString processName; // the lister's command name, escapes decoded
    QString address;     // "*", a dotted IPv4 address or a bracketed IPv6 address; no port
    QString user;
    QString command; // the command line, or the process name when it could not be read
    QString fd;
    ProcessType processType = ProcessType::Other;

    // "<port>-<pid>-<fd>", unique within one scan.
    QString id() const;

    bool operator==(const PortInfo &) const = default;
};
