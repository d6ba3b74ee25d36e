#include "AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString describe(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// A new file beside the target, under a name no other writer picks; -1 (errno set) when none can be made.
int createBeside(const QByteArray &target, QByteArray *created) {
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : target.left(slash);
    const QByteArray name = target.mid(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        *created =
            folder + "/." + name + ".new-" + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        const int fd =
            ::open(created->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

bool writeAll(int fd, const QByteArray &bytes) {
    const char *next = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t count = ::write(fd, next, size_t(left));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            if (count == 0) {
                errno = EIO;
            }
            return false;
        }
        next += count;
        left -= count;
    }
    return true;
}

bool takePermissions(int fd, const QByteArray &target, std::optional<mode_t> permissions) {
    struct stat old {};
    if (!permissions && ::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode)) {
        permissions = old.st_mode & 07777;
    }
    return !permissions || ::fchmod(fd, *permissions) == 0;
}

// The rename is on the disk once its folder is: without this a crash could bring the old file back.
void syncFolderOf(const QByteArray &target) {
    const qsizetype slash = target.lastIndexOf('/');
    const int fd =
        ::open(slash < 0 ? "." : target.left(slash).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Removes what a failed write made and gives the reason it failed.
QString discard(const QByteArray &created, int error) {
    ::unlink(created.constData());
    return describe(error);
}

} // namespace

namespace AtomicFile {

std::optional<QString> write(const QString &path, const QByteArray &bytes,
                             std::optional<mode_t> permissions) {
    // A link (a data file kept elsewhere, say) stays a link: the file it names is replaced.
    const QFileInfo file(path);
    const QByteArray target = QFile::encodeName(file.isSymLink() ? file.symLinkTarget() : path);
    QByteArray created;
    const int fd = createBeside(target, &created);
    if (fd < 0) {
        return describe(errno);
    }
    if (!takePermissions(fd, target, permissions) || !writeAll(fd, bytes) || ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        return discard(created, error);
    }
    if (::close(fd) != 0 || ::rename(created.constData(), target.constData()) != 0) {
        return discard(created, errno);
    }
    syncFolderOf(target);
    return std::nullopt;
}

} // namespace AtomicFile
