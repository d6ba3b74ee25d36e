#pragma once

#include "Models/IDEType.h"
#include "Platform/ProcessSignals.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <optional>

// Starting and stopping environment processes, their log files, the registry of running process ids
// kept in the user defaults, and the outside applications that show them (terminal, editor, browser). The
// application keeps no handle on a started process: it is known only by its id. Every operation runs on the
// caller's thread and reports failures by printing a line.
namespace ProcessManager {

// Replaces the environment's log with a new empty file and starts "<login shell> -l -c <command>" in the
// working directory (taken literally) with standard output and error in the log, and the application's
// environment byte for byte with PATH prefixed with the usual tool folders. Gives the shell's process id,
// or nothing when nothing was started.
std::optional<qint32> runCommand(const QString &command, const QString &workingDirectory,
                                 const QUuid &environmentId);

// <temporary directory>/Tolvin/logs/<ID>.log; creates the folder, private to the user (not the file).
QString logFileURL(const QUuid &environmentId);

// SIGTERM to the process and all its descendants now (deepest first); 3 seconds later, on a background
// thread, SIGKILL to every one of them still alive, whether or not the process itself is, together with
// what they started since. A process is known by id and start time, so a reused id is never hit. Ids
// below 1 are refused.
void stopProcess(qint32 pid);

// Sends a signal to an identified process, as ProcessSignals::send does.
using SignalSender = std::function<bool(const ProcessSignals::Identity &process, int signal)>;
// stopProcess() with every signal of both passes going through send, which tests use to record them;
// it is called on the background thread too.
void stopProcess(qint32 pid, SignalSender send);

// stopProcess() for a process known by id and start time: nothing is sent once the id names another.
void stopProcess(const ProcessSignals::Identity &process);
void stopProcess(const ProcessSignals::Identity &process, SignalSender send);

// SIGTERM to the process and all its descendants (deepest first), with no later SIGKILL. Ids below 1
// are refused.
void terminateProcessTree(qint32 pid);

// For quitting: SIGTERM to each process and all its descendants now, then waits, blocking, until every
// one of them has ended or the grace has passed, and sends SIGKILL to those left (with what they
// started since).
void endProcessTrees(const QList<qint32> &pids, std::chrono::milliseconds grace);

// The id of a process listening on the TCP port (the first that lsof prints), or nothing. Blocks until
// lsof has answered (at most 10 seconds): the GUI thread uses ListenerLookup on the thread pool instead.
std::optional<qint32> findPIDListening(qint64 port);

struct RunningProcess {
    QUuid environmentId;
    qint32 pid = 0;
    bool operator==(const RunningProcess &) const = default;
};

// The registry of running processes, user defaults key "runningPIDs".
void savePID(qint32 pid, const QUuid &environmentId);
void removePID(const QUuid &environmentId);
// Keeps (and gives back) the entries whose process still exists; drops the others.
QList<RunningProcess> recoverRunningProcesses();

// Writes the live-output script (<temporary directory>/tolvin_tail_<ID>.sh, mode 0755) for the process
// and runs it in the user's terminal emulator: it follows the log, and Ctrl+C there stops the process.
// Prints "Failed to create tail script: <reason>" and opens nothing when the script cannot be written.
void showTerminal(const QUuid &environmentId, qint32 pid, const QString &directory);

// When the environment's log file exists, writes the last-output script (tolvin_output_<ID>.sh) and runs
// it in the terminal emulator; otherwise, or when the script cannot be written, does nothing.
void showLastOutput(const QUuid &environmentId, const QString &directory);

// Opens a terminal window at the folder.
void openTerminalAt(const QString &directory);

// Opens the path in the editor's installed application; nothing for None or when it is not installed.
void openIDE(IDEType ide, const QString &path);

// Opens http://localhost:<port> in the user's default browser.
void openInBrowser(qint64 port);

} // namespace ProcessManager
