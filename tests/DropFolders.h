#pragma once

#include <QString>
#include <QUrl>

// What the folder-drop tests drag, made once per test executable in its sandbox: "folder" (a folder
// named "my-api"), "other" (a second folder), "file" (a file), "missing" (a path that does not exist).
namespace DropFolders {

QString path(const QString &name);
// The file URL of a name above; "folder/" gives the folder with a trailing slash and "web" an https
// address.
QUrl url(const QString &name);

} // namespace DropFolders
