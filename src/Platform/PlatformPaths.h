#pragma once

#include <QString>

// Where this user's files live. Every function reads the environment anew at each call.
namespace PlatformPaths {

// The user's home directory ($HOME).
QString homeDirectory();

// $TMPDIR when it names an absolute path; otherwise a private per-user folder in /tmp (mode 0700,
// owned by the user, never a symbolic link), created on demand: tolvin-<uid>, or, when that name is taken
// by anything else, a fresh tolvin-<uid>-XXXXXX for the rest of the run.
QString temporaryDirectory();

// Puts the private folders in another folder than /tmp (tests); an empty path goes back to /tmp.
void setSharedTemporaryFolder(const QString &folder);

// Makes the folder (its parent must exist) or takes the existing one when it is a folder of this user and
// not a symbolic link, and leaves it mode 0700; false when the path is anything else.
bool makePrivateFolder(const QString &path);

// The folder for application data kept across runs (XDG data home, e.g. ~/.local/share).
QString applicationSupportDirectory();

} // namespace PlatformPaths
