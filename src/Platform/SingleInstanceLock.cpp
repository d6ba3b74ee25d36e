#include "SingleInstanceLock.h"

#include "PlatformPaths.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

int openLockFile(const QString &path, int flags) {
    int fd;
    do {
        fd = open(QFile::encodeName(path).constData(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// LOCK_EX or LOCK_SH, never waiting: true when taken, false when another open file holds it.
bool lockWithoutWaiting(int fd, int operation) {
    int result;
    do {
        result = flock(fd, operation | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

} // namespace

SingleInstanceLock::SingleInstanceLock(const QString &bundleIdentifier)
    : m_path(filePath(bundleIdentifier)) {}

SingleInstanceLock::~SingleInstanceLock() {
    if (m_fd >= 0) {
        close(m_fd);
    }
}

SingleInstanceLock::Result SingleInstanceLock::tryAcquire() {
    if (m_fd >= 0) {
        return Result::Acquired;
    }
    const int fd = openLockFile(m_path, O_RDWR | O_CREAT);
    if (fd < 0) {
        return Result::Unavailable;
    }
    if (!lockWithoutWaiting(fd, LOCK_EX)) {
        const bool taken = errno == EWOULDBLOCK;
        close(fd);
        return taken ? Result::HeldByAnother : Result::Unavailable;
    }
    m_fd = fd;
    return Result::Acquired;
}

bool SingleInstanceLock::isHeld(const QString &bundleIdentifier) {
    const int fd = openLockFile(filePath(bundleIdentifier), O_RDONLY);
    if (fd < 0) {
        // No lock file: nobody has ever taken the lock since the folder was made.
        return false;
    }
    const bool held = !lockWithoutWaiting(fd, LOCK_SH) && errno == EWOULDBLOCK;
    close(fd); // also releases the shared lock when it was taken
    return held;
}

QString SingleInstanceLock::filePath(const QString &bundleIdentifier) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString folder =
        runtime.startsWith(u'/') ? QDir::cleanPath(runtime) : PlatformPaths::temporaryDirectory();
    return folder + u'/' + bundleIdentifier + QStringLiteral(".lock");
}
