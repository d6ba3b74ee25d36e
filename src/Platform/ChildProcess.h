#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <sys/types.h>

// Child programs started by absolute path with an explicit argument list, each in a session of its own
// (it leads a new process group of its own id and has no controlling terminal) with standard input on
// /dev/null, so that none takes or reads the terminal the application was started from. A child gets
// standard input, output and error and no other descriptor of the application. Every child is reaped,
// so an ended child never lingers as a zombie.
namespace ChildProcess {

enum class ErrorOutput { Inherit, Discard };

struct Result {
    QByteArray output;     // everything the program wrote to standard output
    bool timedOut = false; // the program ran past the time-out and was terminated
};

// Runs the program with standard output on a pipe, reads it to the end and waits for the exit.
// Gives nothing when the program cannot be started. With a time-out, a program still running when it
// expires gets SIGTERM (SIGKILL a second later) and the output read so far is given back.
std::optional<Result> run(const QString &program, const QStringList &arguments,
                          ErrorOutput errors = ErrorOutput::Inherit,
                          std::optional<std::chrono::milliseconds> timeout = std::nullopt);

// How run() learns that its time-out has passed: a descriptor that becomes readable then, which run()
// closes; -1 when none can be made. By default a timer on the monotonic clock. Tests put a starter of
// their own in place to fire time-outs themselves; an empty one restores the timer.
using TimeOutStarter = std::function<int(std::chrono::milliseconds timeout)>;
void setTimeOutStarter(TimeOutStarter starter);

struct Launch {
    pid_t pid = 0; // the child's id, or 0 when it did not start
    QString error; // why it did not start
};

// Starts the program in the working directory (taken literally) with the given environment
// ("NAME=value" entries, passed byte for byte) and both standard output and standard error on outputFd. The
// caller keeps no handle: a background thread reaps the child when it exits.
Launch startDetached(const QString &program, const QStringList &arguments, const QString &workingDirectory,
                     const QList<QByteArray> &environment, int outputFd);

struct PipedLaunch {
    pid_t pid = 0;     // the child's id, or 0 when it did not start
    int outputFd = -1; // read end of the child's standard output
    int errorFd = -1;  // read end of the child's standard error
    int exitFd = -1;   // reads end of file once the child has exited and been reaped
    QString error;     // why it did not start
};

// How long a child started with pipes may live.
enum class Lifetime {
    Independent, // as long as it likes
    // SIGKILL from the kernel as soon as the thread that started it ends, the whole application
    // included, however it ends (a crash, SIGKILL): call from a thread that lives as long as the
    // application. Kept across the child's own exec of another program, not by its children.
    EndsWithCaller,
};

// Starts the program with standard output and standard error on two pipes; the environment is
// inherited. The three read ends are non-blocking and close-on-exec, and belong to
// the caller. A background thread reaps the child and then closes the writing end of exitFd; it never
// touches anything else, so the caller may go away at any time without signalling or waiting.
PipedLaunch startWithPipes(const QString &program, const QStringList &arguments,
                           Lifetime lifetime = Lifetime::Independent);

} // namespace ChildProcess
