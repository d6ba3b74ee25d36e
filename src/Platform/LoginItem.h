#pragma once

#include <QString>

// The application's own login item: an XDG autostart entry, ~/.config/autostart/com.tolvin.app.desktop,
// that starts the application when the user logs in.
namespace LoginItem {

// The entry's path under the user's configuration folder.
QString entryPath();

// True exactly when the entry exists, is an application entry, and is neither hidden nor switched off.
bool isEnabled();

// Writes the entry for the program "tolvin" found on the search path, or else for the running executable. On
// failure returns false and sets the error text.
bool registerApp(QString *error);

// Removes the entry; an entry that does not exist is not an error.
bool unregisterApp(QString *error);

} // namespace LoginItem
