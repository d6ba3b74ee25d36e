#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

// The one way this program replaces a file: the bytes go to a new file beside it, unbuffered so that a
// short write (a full disk, a quota, a file size limit) shows at once, are flushed to the disk and only
// then renamed over the old file.
namespace AtomicFile {

// Replaces the file at path (or, when path is a symbolic link, the file it names) with the bytes. The new
// file takes the given permissions exactly; without them, those of the file it replaces, or 0666 less the
// umask for a new one. Gives the reason when any step fails: the file at path then keeps its previous
// content, and nothing is left beside it.
std::optional<QString> write(const QString &path, const QByteArray &bytes,
                             std::optional<mode_t> permissions = std::nullopt);

} // namespace AtomicFile
