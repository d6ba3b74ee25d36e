#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <sys/types.h>

// Child programs started by absolute path with an explicit argument list, in the caller's process
// group. Every child is reaped, so an ended child never lingers as a zombie.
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

struct Launch {
    pid_t pid = 0;       // the child's id, or 0 when it did not start
    QString error;       // why it did not start
};

// Starts the program in the working directory (taken literally) with the given environment
// ("NAME=value" entries) and both standard output and standard error on outputFd; standard input is
// inherited. The caller keeps no handle: a background thread reaps the child when it exits.
Launch startDetached(const QString &program, const QStringList &arguments, const QString &workingDirectory,
                     const QStringList &environment, int outputFd);

} // namespace ChildProcess
