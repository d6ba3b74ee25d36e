/*
 * Reads a process's details from /proc. read counts the NUL-ended strings of cmdline and prefixes
 * them with argc, the exe link's target and NUL padding. readName returns the comm file without
 * its line feed. Both go through readWholeFile, which reads a file to its end.
 */
#include "ProcessArguments.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

namespace {

std::optional<QByteArray> readWholeFile(const char *path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    QByteArray contents;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        // An interrupted read is retried; any other error discards what was read so far.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (count == 0) {
            break;
        }
        contents.append(buffer, count);
    }
    ::close(fd);
    return contents;
}

// Strings ended by NUL; a final unended piece (a rewritten title) counts as one more.
qint64 countStrings(const QByteArray &strings) {
    // For example, "a\0b\0" and "a\0b" both count 2.
    qint64 count = strings.count('\0');
    if (!strings.isEmpty() && !strings.endsWith('\0')) {
        ++count;
    }
    return count;
}

} // namespace

namespace ProcessArguments {

std::optional<QByteArray> read(pid_t pid) {
    if (pid < 1) {
        return std::nullopt;
    }
    const QByteArray directory = "/proc/" + QByteArray::number(pid);
    const std::optional<QByteArray> arguments = readWholeFile((directory + "/cmdline").constData());
    if (!arguments) {
        return std::nullopt;
    }
    const qint64 argc = countStrings(*arguments);
    // argc is stored as a 32-bit integer, so a count too large for it gives nothing.
    if (argc > INT32_MAX) {
        return std::nullopt;
    }
    char executable[PATH_MAX];
    // readlink adds no NUL and returns -1 on failure, so only a positive length is copied.
    const ssize_t executableLength =
        ::readlink((directory + "/exe").constData(), executable, sizeof executable);

    const auto count = static_cast<std::int32_t>(argc);
    QByteArray buffer(reinterpret_cast<const char *>(&count), sizeof count);
    if (executableLength > 0) {
        buffer.append(executable, executableLength);
    }
    buffer.append('\0');
    // For example, 4 bytes of argc plus "/bin/sh" (7) plus its NUL make 12 bytes, padded with four
    // NULs to 16.
    while (buffer.size() % 8 != 0) {
        buffer.append('\0');
    }
    buffer.append(*arguments);
    // An unended last string gets its NUL, so the argument count matches countStrings.
    if (!arguments->isEmpty() && !arguments->endsWith('\0')) {
        buffer.append('\0');
    }
    return buffer;
}

std::optional<QByteArray> readName(pid_t pid) {
    if (pid < 1) {
        return std::nullopt;
    }
    std::optional<QByteArray> name =
        readWholeFile(("/proc/" + QByteArray::number(pid) + "/comm").constData());
    // Only one trailing line feed is removed.
    if (name && name->endsWith('\n')) {
        name->chop(1);
    }
    return name;
}

} // namespace ProcessArguments
