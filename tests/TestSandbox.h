#pragma once

#include <QString>
#include <QtTest>

#include <functional>

// Guards the tests against ever touching the user's real files or desktop: every test executable starts
// through run-isolated.sh, which points HOME, the XDG folders and TMPDIR into a throw-away folder, sockets
// into a short one, and the user's programs (terminals, xdg-open, editors) at stand-ins that refuse.
namespace TestSandbox {

// Aborts the process unless HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and TMPDIR lie inside the sandbox and the
// runtime folder is short enough for sockets. Puts refuseDesktopPrograms() in place.
void require();

// Makes the desktop launcher refuse: anything it is asked to start fails the test (a RecordingLauncher
// stands in where a test expects a start).
void refuseDesktopPrograms();

// The sandbox root (TOLVIN_TEST_SANDBOX).
QString root();

// A fresh, empty folder inside the sandbox, for one test case.
QString makeFolder(const QString &name);

// A fresh, empty folder for sockets (a UNIX socket's path holds 108 bytes): under the short runtime folder,
// whatever TMPDIR is.
QString makeSocketFolder(const QString &name);

// The configuration of a private session bus (dbus-daemon --config-file) that listens in a fresh socket
// folder, lets any client own any name and call anything, and starts no services on demand.
QString sessionBusConfig();

// Writes bytes to a file, creating missing folders; fails the process on error.
void writeFile(const QString &path, const QByteArray &bytes);

// Writes an executable file (a script with its #! line) that only its owner may change.
void writeExecutable(const QString &path, const QByteArray &bytes);

QByteArray readFile(const QString &path);

// A process known by id and start time, so that an id the system has since given to a newer process
// (ids wrap quickly while many tests start processes) is not taken for it.
struct Process {
    qint64 pid = 0;
    qint64 startTime = -1; // -1: no such process when identified
};
Process identify(qint64 pid);

// An id above the system's largest process id, which no process ever has: for a process that has ended
// for good, never to be mistaken for another one.
qint64 endedPid();

// The process has ended: no such process, another one under a reused id, or only a zombie left.
bool isGone(const Process &process);

// The processes that run with that sandbox in their environment (zombies aside), but the test itself and its
// parents.
QList<Process> startedProcesses(const QString &sandbox = root());

// Waits until no process started in this sandbox runs but the test itself, its parents and the processes
// kept: whatever the programs the test ran started has done its work and ended. False when some still
// runs after 20 s.
bool waitForStartedProcessesToEnd(const QList<qint64> &kept = {});

// Kills every process started in this sandbox that still runs (all have the sandbox in their environment,
// whoever their parent is now) but the test itself and its parents, also those they start meanwhile, and
// waits until they are gone. For cleanup() of tests whose cases start processes and keep none across cases
// (a real session's programs would go too).
void endStartedProcesses();

// Runs the work with standard output sent to a file and gives back what it printed.
QByteArray captureStdout(const std::function<void()> &work);

} // namespace TestSandbox

#define TOLVIN_TEST_MAIN(TestObject)                                                                         \
    QTEST_MAIN_WRAPPER(TestObject, TestSandbox::require(); QTEST_MAIN_SETUP())
