#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// Starts outside applications: programs that run on their own (terminal emulators, editors), addresses
// handed to the desktop (the browser) and the file manager. Tests put a recorder in place of the
// system's.
class DesktopLauncher {
public:
    virtual ~DesktopLauncher() = default;

    // Starts the program (an absolute path, or a name looked up on PATH) without waiting for it, in
    // the working directory when one is given. Returns once the start has completed: the program runs,
    // or it could not be started. Failures are not reported.
    virtual void startDetached(const QString &program, const QStringList &arguments,
                               const QString &workingDirectory) = 0;

    // Hands the address to the desktop (the user's default browser for web addresses).
    virtual void openUrl(const QUrl &url) = 0;

    // Shows the file selected in a file manager window on its folder. Failures are not reported.
    virtual void revealFile(const QString &filePath) = 0;
    // Opens a file manager window on the folder. Failures are not reported.
    virtual void openFolder(const QString &folderPath) = 0;

    // The launcher in use: the system's, unless another was put in place.
    static DesktopLauncher &current();
    // Puts a launcher in place (not owned; it must outlive its use); nullptr restores the system's.
    static void setCurrent(DesktopLauncher *launcher);
};
