#pragma once

#include <QString>

// Absolute paths of the system programs the application runs.
namespace SystemPrograms {

// The login shell that runs environment commands and tunnel clients.
QString loginShell();

// lsof: /usr/sbin/lsof where it exists (as on macOS), else Debian's /usr/bin/lsof.
QString lsof();

QString pgrep();

} // namespace SystemPrograms
