#include "SystemPrograms.h"

#include <QFileInfo>
#include <QStringList>

namespace {

QString firstExecutable(const QStringList &candidates) {
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isExecutable()) {
            return candidate;
        }
    }
    return candidates.first();
}

} // namespace

namespace SystemPrograms {

QString loginShell() {
    return QStringLiteral("/bin/zsh");
}

QString lsof() {
    static const QString path =
        firstExecutable({"/usr/sbin/lsof", "/usr/bin/lsof", "/sbin/lsof", "/bin/lsof"});
    return path;
}

QString pgrep() {
    static const QString path = firstExecutable({"/usr/bin/pgrep", "/bin/pgrep"});
    return path;
}

} // namespace SystemPrograms
