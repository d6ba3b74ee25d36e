/*
 * Builds the script paths and the launcher requests tests expect when the application shows an
 * environment in a terminal.
 */
#include "TerminalScripts.h"

#include "Models/UuidString.h"

namespace TerminalScripts {

QString liveOutput(const QUuid &environmentId, const QString &temporaryFolder) {
    // The folder, then tolvin_tail_, the ID as UuidString::format writes it, and .sh.
    return temporaryFolder + QStringLiteral("/tolvin_tail_") + UuidString::format(environmentId) +
           QStringLiteral(".sh");
}

QString lastOutput(const QUuid &environmentId, const QString &temporaryFolder) {
    return temporaryFolder + QStringLiteral("/tolvin_output_") + UuidString::format(environmentId) +
           QStringLiteral(".sh");
}

RecordingLauncher::Request request(Shown shown, const QUuid &environmentId, const QString &directory) {
    // The sandbox's terminal is named by $TERMINAL.
    const QString terminal = qEnvironmentVariable("TERMINAL");
    switch (shown) {
    case Shown::LiveOutput:
        // The script goes after -e; both script kinds use the default temporary folder from
        // TMPDIR.
        return RecordingLauncher::Request::start(terminal, {QStringLiteral("-e"), liveOutput(environmentId)});
    case Shown::LastOutput:
        return RecordingLauncher::Request::start(terminal, {QStringLiteral("-e"), lastOutput(environmentId)});
    case Shown::Folder:
        break;
    }
    // Folder starts the terminal with no arguments, in the directory given.
    return RecordingLauncher::Request::start(terminal, {}, directory);
}

} // namespace TerminalScripts
