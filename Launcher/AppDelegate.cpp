#include "AppDelegate.h"

#include "Platform/DesktopEntry.h"
#include "Platform/DesktopLauncher.h"
#include "Platform/SingleInstanceLock.h"

#include <QCoreApplication>

namespace Tolvin_Launcher {

namespace {

const QString mainBundleIdentifier = QStringLiteral("com.tolvin.app");

} // namespace

void AppDelegate::applicationDidFinishLaunching() {
    // A running instance is left alone: it is not brought to the front.
    if (!SingleInstanceLock::isHeld(mainBundleIdentifier)) {
        const std::optional<DesktopEntry> entry = DesktopEntry::forBundleIdentifier(mainBundleIdentifier);
        const std::optional<QStringList> command = entry ? entry->commandLine(QString()) : std::nullopt;
        if (command) {
            // Returns once the start has completed; a failed start ends the launcher all the same.
            DesktopLauncher::current().startDetached(command->first(), command->mid(1), {});
        }
    }
    QCoreApplication::quit();
}

} // namespace Tolvin_Launcher
