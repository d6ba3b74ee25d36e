#include "PlatformPaths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder of this user (not a symbolic link), made accessible to the user alone.
bool isPrivateFolderOfUser(const QByteArray &path) {
    struct stat info {};
    if (lstat(path.constData(), &info) != 0) {
        return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != getuid()) {
        return false;
    }
    if ((info.st_mode & 077) != 0 && chmod(path.constData(), 0700) != 0) {
        return false;
    }
    return true;
}

// Made once per run when /tmp/tolvin-<uid> is taken by someone else or is not a plain folder.
QString uniquePrivateFolder() {
    static const QString folder = [] {
        QByteArray pattern = QByteArray("/tmp/tolvin-") + QByteArray::number(getuid()) + "-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            return QDir::tempPath();
        }
        return QString::fromLocal8Bit(pattern);
    }();
    return folder;
}

} // namespace

namespace PlatformPaths {

QString homeDirectory() {
    return QDir::homePath();
}

QString temporaryDirectory() {
    const QString fromEnvironment = qEnvironmentVariable("TMPDIR");
    if (fromEnvironment.startsWith('/')) {
        return QDir::cleanPath(fromEnvironment);
    }
    const QString path = QStringLiteral("/tmp/tolvin-") + QString::number(getuid());
    return makePrivateFolder(path) ? path : uniquePrivateFolder();
}

bool makePrivateFolder(const QString &path) {
    const QByteArray bytes = QFile::encodeName(path);
    if (mkdir(bytes.constData(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    return isPrivateFolderOfUser(bytes);
}

QString applicationSupportDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

} // namespace PlatformPaths
