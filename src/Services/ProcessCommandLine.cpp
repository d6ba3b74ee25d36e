/*
 * Parses a process's argument buffer (a 4-byte argc, the executable's path, NUL padding, then
 * NUL-terminated arguments) into one line of text. read() refuses ids that cannot be a pid_t,
 * fetches the buffer through ProcessArguments and hands it to fromArgumentBuffer(); readAll()
 * repeats read() for each id and keeps only the ids that gave a result.
 */
#include "ProcessCommandLine.h"

#include "Extensions/Utf8Text.h"
#include "Platform/ProcessArguments.h"

#include <QStringList>

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr qsizetype minimumReportedSize = 6;
constexpr qsizetype minimumDataLength = 5;
constexpr std::int32_t maximumArgc = 1024;
constexpr std::int32_t maximumArguments = 64;

} // namespace

namespace ProcessCommandLine {

std::optional<QString> fromArgumentBuffer(QByteArrayView buffer) {
    // Here the size reported up front and the length of the data read are the same.
    if (buffer.size() < minimumReportedSize) {
        return std::nullopt;
    }
    std::int32_t argc = 0;
    // memcpy reads the four bytes in host byte order without needing an aligned address.
    std::memcpy(&argc, buffer.data(), sizeof argc);
    if (argc < 1 || argc > maximumArgc || buffer.size() < minimumDataLength) {
        return std::nullopt;
    }
    const qsizetype size = buffer.size();
    qsizetype position = sizeof argc;
    while (position < size && buffer[position] != '\0') { // the executable's path
        ++position;
    }
    // A path with no terminating NUL leaves no room for arguments.
    if (position >= size) {
        return std::nullopt;
    }
    while (position < size && buffer[position] == '\0') { // its end and the padding
        ++position;
    }
    if (position >= size) {
        return std::nullopt;
    }

    QStringList arguments;
    const std::int32_t limit = std::min(argc, maximumArguments);
    // Example: argc 2 and "/bin/ls\0\0\0ls\0-l\0" after argc gives "ls" and "-l", joined as "ls
    // -l".
    for (std::int32_t counted = 0; counted < limit && position < size; ++counted) {
        qsizetype end = position;
        while (end < size && buffer[end] != '\0') {
            ++end;
        }
        // An empty argument (two NULs in a row) uses up one of the counted slots but adds nothing.
        if (end > position) {
            arguments.append(Utf8Text::decodeLossy(buffer.sliced(position, end - position)));
        }
        // Steps over the NUL; when the last argument runs to the buffer's end, position passes
        // size and the loop stops.
        position = end + 1;
    }
    if (arguments.isEmpty()) {
        return std::nullopt;
    }
    return arguments.join(u' ');
}

std::optional<QString> read(qint64 pid) {
    // Ids outside pid_t name no process.
    if (pid < 1 || pid > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    const std::optional<QByteArray> buffer = ProcessArguments::read(pid_t(pid));
    if (!buffer) {
        return std::nullopt;
    }
    return fromArgumentBuffer(*buffer);
}

QHash<qint32, QString> readAll(const QSet<qint32> &pids) {
    QHash<qint32, QString> commands;
    commands.reserve(pids.size());
    for (const qint32 pid : pids) {
        if (std::optional<QString> command = read(pid)) {
            commands.insert(pid, std::move(*command));
        }
    }
    return commands;
}

} // namespace ProcessCommandLine
