/*
 * Finds and creates this user's private temporary folder. temporaryDirectory prefers an absolute
 * TMPDIR, otherwise tries tolvin-<uid> in the shared folder through makePrivateFolder, and falls
 * back to a mkdtemp folder kept for the run. One mutex guards the shared folder and that kept
 * folder, so setSharedTemporaryFolder and concurrent callers see them consistently.
 */
#include "PlatformPaths.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder of this user (not a symbolic link), made accessible to the user alone.
bool isPrivateFolderOfUser(const QByteArray &path) {
    struct stat info {};
    // lstat does not follow links, so a symbolic link to a folder fails the S_ISDIR test below.
    if (lstat(path.constData(), &info) != 0) {
        return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != getuid()) {
        return false;
    }
    // For example, a folder with mode 0755 has group and other bits set and is changed to 0700; if
    // chmod fails, the folder is rejected.
    if ((info.st_mode & 077) != 0 && chmod(path.constData(), 0700) != 0) {
        return false;
    }
    return true;
}

QMutex sharedFolderLock;
QString sharedFolder = QStringLiteral("/tmp"); // guarded by sharedFolderLock
QString uniqueFolder;                          // made in sharedFolder; guarded by sharedFolderLock

// Made once per run when tolvin-<uid> is taken by someone else or is not a plain folder.
QString uniquePrivateFolder(const QString &shared) {
    const QMutexLocker locker(&sharedFolderLock);
    // Once made, the same unique folder is returned until setSharedTemporaryFolder clears it.
    if (!uniqueFolder.isEmpty()) {
        return uniqueFolder;
    }
    // mkdtemp replaces the six X's in place, so pattern holds the created path afterwards.
    QByteArray pattern = QFile::encodeName(shared) + "/tolvin-" + QByteArray::number(getuid()) + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        // Nothing is cached here, so a later call tries mkdtemp again.
        return QDir::tempPath();
    }
    uniqueFolder = QFile::decodeName(pattern);
    return uniqueFolder;
}

} // namespace

namespace PlatformPaths {

QString homeDirectory() {
    return QDir::homePath();
}

QString temporaryDirectory() {
    const QString fromEnvironment = qEnvironmentVariable("TMPDIR");
    // A relative or empty TMPDIR is ignored.
    if (fromEnvironment.startsWith('/')) {
        return QDir::cleanPath(fromEnvironment);
    }
    QString shared;
    {
        const QMutexLocker locker(&sharedFolderLock);
        // The folder is copied under the lock, so the file system checks below run without holding
        // it.
        shared = sharedFolder;
    }
    const QString path = shared + QStringLiteral("/tolvin-") + QString::number(getuid());
    return makePrivateFolder(path) ? path : uniquePrivateFolder(shared);
}

void setSharedTemporaryFolder(const QString &folder) {
    const QMutexLocker locker(&sharedFolderLock);
    sharedFolder = folder.isEmpty() ? QStringLiteral("/tmp") : folder;
    uniqueFolder.clear();
}

bool makePrivateFolder(const QString &path) {
    const QByteArray bytes = QFile::encodeName(path);
    // EEXIST lets an existing path go on to the owner, type and mode checks.
    if (mkdir(bytes.constData(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    return isPrivateFolderOfUser(bytes);
}

QString applicationSupportDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

} // namespace PlatformPaths
