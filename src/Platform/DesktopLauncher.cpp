#include "DesktopLauncher.h"

#include "Extensions/NotificationCenter.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QProcess>

namespace {

// The desktop's file manager answers on the session bus (org.freedesktop.FileManager1); without one,
// or when it answers with an error, the folder is opened with xdg-open and nothing is selected.
// Each start that succeeds hands the user to another program: that is posted, so that the popover makes
// way for it. A program that could not be started leaves the popover where it is.
class SystemLauncher final : public DesktopLauncher {
public:
    void startDetached(const QString &program, const QStringList &arguments,
                       const QString &workingDirectory) override {
        if (startAlone(program, arguments, workingDirectory))
            handedOff();
    }

    void openUrl(const QUrl &url) override {
        if (startAlone(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)}, {}))
            handedOff();
    }

    void revealFile(const QString &filePath) override {
        askFileManager(QStringLiteral("ShowItems"), filePath, QFileInfo(filePath).absolutePath());
    }

    void openFolder(const QString &folderPath) override {
        askFileManager(QStringLiteral("ShowFolders"), folderPath, folderPath);
    }

private:
    // Long enough for a file manager that the bus starts on demand.
    static constexpr int replyTimeout = 10000;

    void askFileManager(const QString &method, const QString &path, const QString &fallbackFolder) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            openWithXdgOpen(fallbackFolder);
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), method);
        call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
        // The answer comes back on the event loop: the caller never waits for the file manager.
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, replyTimeout));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [this, watcher, fallbackFolder] {
                             if (watcher->isError())
                                 openWithXdgOpen(fallbackFolder);
                             else
                                 handedOff();
                             watcher->deleteLater();
                         });
    }

    // A session of its own (Qt's detached start makes one) and standard input on /dev/null: the program
    // never reads the keys of the terminal the application was started from.
    static bool startAlone(const QString &program, const QStringList &arguments,
                           const QString &workingDirectory) {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setWorkingDirectory(workingDirectory);
        process.setStandardInputFile(QProcess::nullDevice());
        return process.startDetached();
    }

    static void handedOff() {
        NotificationCenter::defaultCenter()->post(NotificationName::outsideApplicationOpened);
    }

    void openWithXdgOpen(const QString &folder) {
        if (startAlone(QStringLiteral("xdg-open"), {folder}, {}))
            handedOff();
    }
};

DesktopLauncher *replacement = nullptr;

} // namespace

DesktopLauncher &DesktopLauncher::current() {
    static SystemLauncher system;
    return replacement ? *replacement : system;
}

void DesktopLauncher::setCurrent(DesktopLauncher *launcher) {
    replacement = launcher;
}
