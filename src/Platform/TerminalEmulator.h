#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The user's terminal emulator, started through the DesktopLauncher: $TERMINAL, then
// x-terminal-emulator, then common ones, the first found on PATH.
namespace TerminalEmulator {

// The path of the terminal emulator to use, or nothing when none is found.
std::optional<QString> find();

// The arguments that make the emulator (named by its path or file name) run an executable script, or
// open its shell at a folder.
QStringList scriptArguments(const QString &emulator, const QString &scriptPath);
QStringList folderArguments(const QString &emulator, const QString &directory);

// Opens a window that runs the script; nothing when no emulator is found.
void runScript(const QString &scriptPath);

// Opens a window with a shell at the folder; nothing when no emulator is found.
void openAt(const QString &directory);

} // namespace TerminalEmulator
