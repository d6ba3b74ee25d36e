/*
 * Applies the one-folder rule to a list of dragged URLs.
 */
#include "FolderRule.h"

#include <QFileInfo>

namespace FolderRule {

std::optional<QUrl> folderURL(const QList<QUrl> &urls) {
    std::optional<QUrl> folder;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        // A second file URL means several items: no folder, and neither is checked.
        if (folder)
            return std::nullopt;
        folder = url;
    }
    if (!folder)
        return std::nullopt;
    const QFileInfo info(folder->toLocalFile());
    // Checked on disk last, so a missing path or plain file gives none.
    if (!info.exists() || !info.isDir())
        return std::nullopt;
    return folder;
}

} // namespace FolderRule
