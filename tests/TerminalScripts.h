#pragma once

#include "RecordingLauncher.h"

#include <QMetaType>
#include <QString>
#include <QUuid>

// The scripts the application writes to the temporary folder to show an environment's output in a
// terminal, one of each kind per environment: <temporary folder>/tolvin_tail_<ID>.sh for the live output,
// tolvin_output_<ID>.sh for the last output.
namespace TerminalScripts {

QString liveOutput(const QUuid &environmentId,
                   const QString &temporaryFolder = qEnvironmentVariable("TMPDIR"));
QString lastOutput(const QUuid &environmentId,
                   const QString &temporaryFolder = qEnvironmentVariable("TMPDIR"));

enum class Shown { LiveOutput, LastOutput, Folder };

// What the launcher is asked to start to show that of the environment in the sandbox's terminal
// ($TERMINAL, a stand-in named x-terminal-emulator): a script of it, or a terminal at the folder.
RecordingLauncher::Request request(Shown shown, const QUuid &environmentId, const QString &directory);

} // namespace TerminalScripts

Q_DECLARE_METATYPE(TerminalScripts::Shown)
