#pragma once

#include <QList>
#include <QUrl>

#include <optional>

// The rule by which a drag or drop holds a folder: of the dragged URLs, the file URLs are taken; there
// must be exactly one, and it must name an existing directory. Several items, a file, a folder with a
// file, a missing path or no file URL at all count as no folder.
namespace FolderRule {

// The one folder's URL, or none.
std::optional<QUrl> folderURL(const QList<QUrl> &urls);

} // namespace FolderRule
