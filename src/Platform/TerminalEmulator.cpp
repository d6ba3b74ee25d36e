/*
 * Finds a terminal emulator and starts it detached through DesktopLauncher, either running a
 * script or opening a shell at a folder. find() walks $TERMINAL, x-terminal-emulator and a fixed
 * list, looking each one up on PATH. scriptArguments() and folderArguments() then choose the
 * command-line form from the emulator's file name. runScript() and openAt() do nothing when find()
 * finds nothing.
 */
#include "TerminalEmulator.h"

#include "DesktopLauncher.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Tried after $TERMINAL and x-terminal-emulator, in this order.
const QStringList commonEmulators = {"gnome-terminal", "konsole", "xfce4-terminal", "kitty",
                                     "alacritty",      "foot",    "wezterm",        "xterm"};

// Only the file name counts: "/usr/bin/kitty" and "kitty" both give "kitty". An emulator under any
// other name gets the default arguments.
QString nameOf(const QString &emulator) {
    return QFileInfo(emulator).fileName();
}

} // namespace

namespace TerminalEmulator {

std::optional<QString> find() {
    QStringList candidates;
    const QString preferred = qEnvironmentVariable("TERMINAL");
    if (!preferred.isEmpty()) {
        candidates.append(preferred);
    }
    candidates.append("x-terminal-emulator");
    candidates += commonEmulators;
    // The first candidate that resolves wins, so a $TERMINAL that cannot be found falls through
    // silently to x-terminal-emulator and then to the list.
    for (const QString &candidate : candidates) {
        const QString path = QStandardPaths::findExecutable(candidate);
        if (!path.isEmpty()) {
            return path;
        }
    }
    return std::nullopt;
}

QStringList scriptArguments(const QString &emulator, const QString &scriptPath) {
    const QString name = nameOf(emulator);
    if (name == "gnome-terminal") {
        return {"--", scriptPath};
    }
    if (name == "xfce4-terminal") {
        return {"-x", scriptPath};
    }
    if (name == "kitty" || name == "foot") {
        return {scriptPath};
    }
    if (name == "wezterm") {
        return {"start", "--", scriptPath};
    }
    // x-terminal-emulator, xterm, konsole, alacritty and most others take -e.
    return {"-e", scriptPath};
}

QStringList folderArguments(const QString &emulator, const QString &directory) {
    const QString name = nameOf(emulator);
    if (name == "gnome-terminal" || name == "xfce4-terminal" || name == "foot") {
        return {"--working-directory=" + directory};
    }
    if (name == "konsole") {
        return {"--workdir", directory};
    }
    if (name == "kitty") {
        return {"--directory", directory};
    }
    if (name == "alacritty") {
        return {"--working-directory", directory};
    }
    if (name == "wezterm") {
        return {"start", "--cwd", directory};
    }
    // The others open their shell in their own working directory.
    return {};
}

void runScript(const QString &scriptPath) {
    if (const std::optional<QString> emulator = find()) {
        DesktopLauncher::current().startDetached(*emulator, scriptArguments(*emulator, scriptPath), {});
    }
}

void openAt(const QString &directory) {
    if (const std::optional<QString> emulator = find()) {
        // The directory goes both into the arguments and into the working directory, so emulators
        // without a folder option still open there.
        DesktopLauncher::current().startDetached(*emulator, folderArguments(*emulator, directory), directory);
    }
}

} // namespace TerminalEmulator
