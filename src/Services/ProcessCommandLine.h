#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

// The command line of a running process: its arguments (at most the first 64) joined by blanks.
namespace ProcessCommandLine {

// Reads an argument buffer in the KERN_PROCARGS2 layout (see ProcessArguments). Nothing when it is
// shorter than 6 bytes, its argc lies outside 1...1024, it ends before the arguments, or it holds no
// non-empty argument. Empty arguments are counted towards the 64 but leave no trace; bytes that are not
// UTF-8 become U+FFFD.
std::optional<QString> fromArgumentBuffer(QByteArrayView buffer);

// The command line of one process, or nothing when it cannot be read.
std::optional<QString> read(qint64 pid);

// The command lines of a set of processes; a process whose command line cannot be read has no entry.
QHash<qint32, QString> readAll(const QSet<qint32> &pids);

} // namespace ProcessCommandLine
