#pragma once

#include <QString>

// Absolute paths of the system programs the application runs.
namespace SystemPrograms {

// The user's login shell, which runs environment commands and tunnel clients, finds the clients and
// ends the terminal scripts: the password database's shell, then $SHELL, then /bin/zsh, then /bin/sh,
// the first that is an absolute path to an executable file. Read once per run.
QString loginShell();

// The choice loginShell() makes from the password database's shell and $SHELL.
QString chooseLoginShell(const QString &passwordShell, const QString &environmentShell);

// Pins loginShell() to the path (tests, whose results must not depend on the user running them); an
// empty path goes back to the user's own shell.
void setLoginShell(const QString &path);

// lsof: /usr/sbin/lsof where it exists (as on macOS), else Debian's /usr/bin/lsof.
QString lsof();

// Pins lsof() to the path (tests, which put a stand-in in its place); an empty path goes back to the
// system's.
void setLsof(const QString &path);

QString pgrep();

} // namespace SystemPrograms
