/*
 * Resolves the absolute paths of system programs by probing fixed candidate paths for an
 * executable file and falling back to a default path. Each lookup runs once, on its first call,
 * and is kept in a function-local static. loginShell() and lsof() return the pinned path instead
 * while a non-empty one is set.
 */
#include "SystemPrograms.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <pwd.h>
#include <unistd.h>

namespace {

QString firstExecutable(const QStringList &candidates, const QString &otherwise) {
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isExecutable()) {
            return candidate;
        }
    }
    return otherwise;
}

QString passwordDatabaseShell() {
    const passwd *entry = getpwuid(getuid());
    return entry && entry->pw_shell ? QFile::decodeName(entry->pw_shell) : QString();
}

QString pinnedLoginShell;
QString pinnedLsof;

} // namespace

namespace SystemPrograms {

QString loginShell() {
    // Computed once per run, so later changes to $SHELL or the password database are not seen. A
    // pinned shell still overrides it on every call.
    static const QString own = chooseLoginShell(passwordDatabaseShell(), qEnvironmentVariable("SHELL"));
    return pinnedLoginShell.isEmpty() ? own : pinnedLoginShell;
}

QString chooseLoginShell(const QString &passwordShell, const QString &environmentShell) {
    QStringList candidates;
    for (const QString &shell : {passwordShell, environmentShell}) {
        // Relative or missing paths are dropped here, and executability is tested by
        // firstExecutable. So a password shell of "bin/bash" is skipped, and a non-executable one
        // falls through to $SHELL, then /bin/zsh.
        if (shell.startsWith(u'/') && QFileInfo(shell).isFile()) {
            candidates.append(shell);
        }
    }
    return firstExecutable(candidates + QStringList{"/bin/zsh"}, "/bin/sh");
}

void setLoginShell(const QString &path) {
    pinnedLoginShell = path;
}

QString lsof() {
    static const QString path =
        firstExecutable({"/usr/sbin/lsof", "/usr/bin/lsof", "/sbin/lsof", "/bin/lsof"}, "/usr/sbin/lsof");
    // An empty pin means unpinned, so setLsof("") restores the probed path.
    return pinnedLsof.isEmpty() ? path : pinnedLsof;
}

void setLsof(const QString &path) {
    pinnedLsof = path;
}

QString pgrep() {
    static const QString path = firstExecutable({"/usr/bin/pgrep", "/bin/pgrep"}, "/usr/bin/pgrep");
    return path;
}

} // namespace SystemPrograms
