#include "ProcessSignals.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Field 22 of /proc/<pid>/stat. The name in parentheses may hold blanks and parentheses, so the
// fields are counted from the last ")": the start time is the 20th after it.
std::optional<quint64> startTime(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray line = stat.read(4096);
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0) {
        return std::nullopt;
    }
    const QList<QByteArray> fields = line.mid(nameEnd + 1).simplified().split(' ');
    bool read = false;
    const quint64 ticks = fields.value(19).toULongLong(&read);
    return read ? std::optional<quint64>(ticks) : std::nullopt;
}

} // namespace

namespace ProcessSignals {

bool send(pid_t pid, int signal) {
    return pid >= 1 && ::kill(pid, signal) == 0;
}

bool exists(pid_t pid) {
    return send(pid, 0);
}

std::optional<Identity> identify(pid_t pid) {
    if (pid < 1) {
        return std::nullopt;
    }
    const std::optional<quint64> started = startTime(pid);
    return started ? std::optional<Identity>(Identity{pid, *started}) : std::nullopt;
}

bool isRunning(const Identity &process) {
    return identify(process.pid) == process;
}

bool send(const Identity &process, int signal) {
    if (process.pid < 1) {
        return false;
    }
    // The descriptor holds on to the process it was opened for: once its start time is seen to match,
    // the signal cannot reach another process under the same id.
    const int handle = int(::syscall(SYS_pidfd_open, process.pid, 0));
    if (handle < 0) {
        // Kernels before 5.3 have no process descriptors: the start time is checked just before kill().
        return errno == ENOSYS && startTime(process.pid) == process.startTime &&
               ::kill(process.pid, signal) == 0;
    }
    const bool same = startTime(process.pid) == process.startTime;
    const bool sent = same && ::syscall(SYS_pidfd_send_signal, handle, signal, nullptr, 0) == 0;
    ::close(handle);
    return sent;
}

} // namespace ProcessSignals
