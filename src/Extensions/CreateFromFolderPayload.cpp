/*
 * Derives the dropped folder's path and its last component from the payload's URL.
 */
#include "CreateFromFolderPayload.h"

QString CreateFromFolderPayload::path() const {
    QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    // Trailing slashes go but one character always stays, so "///" gives "/".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString CreateFromFolderPayload::lastPathComponent() const {
    const QString full = path();
    if (full == QLatin1String("/"))
        return full;
    return full.section(QLatin1Char('/'), -1);
}
