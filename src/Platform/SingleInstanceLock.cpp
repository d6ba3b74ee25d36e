#include "SingleInstanceLock.h"

#include "PlatformPaths.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

int openLockFile(const QString &path, int flags) {
    int fd;
    do {
        fd = open(QFile::encodeName(path).constData(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// An open-file-description write lock on the whole file: held until the last descriptor of that open
// file closes. Only these locks are used, because their query (F_OFD_GETLK) takes no lock: asking
// never keeps an application that starts at that moment from taking it.
struct flock wholeFileWriteLock() {
    struct flock region {};
    region.l_type = F_WRLCK;
    region.l_whence = SEEK_SET;
    return region;
}

int control(int fd, int command, struct flock *region) {
    int result;
    do {
        result = fcntl(fd, command, region);
    } while (result != 0 && errno == EINTR);
    return result;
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
    struct flock region = wholeFileWriteLock();
    if (control(fd, F_OFD_SETLK, &region) != 0) {
        const bool taken = errno == EAGAIN || errno == EACCES;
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
    struct flock region = wholeFileWriteLock();
    const bool held = control(fd, F_OFD_GETLK, &region) == 0 && region.l_type != F_UNLCK;
    close(fd);
    return held;
}

QString SingleInstanceLock::filePath(const QString &bundleIdentifier) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString folder =
        runtime.startsWith(u'/') ? QDir::cleanPath(runtime) : PlatformPaths::temporaryDirectory();
    return folder + u'/' + bundleIdentifier + QStringLiteral(".lock");
}
