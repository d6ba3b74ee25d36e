#pragma once

#include <QByteArray>

#include <string>
#include <sys/types.h>
#include <vector>

// The programs of the test session: each one ends with the test process, even when the test crashes, and
// writes its output into the sandbox's session log.
namespace RealSession {

// Starts a program of the session (a client of the compositor, say), and ends it again. keepOpen is a
// descriptor the program keeps (Xvfb's -displayfd). Ending sends SIGTERM and runs events until the program
// has ended; one that has not within a minute is killed and fails the case.
pid_t startProgram(const std::vector<std::string> &arguments, int keepOpen = -1);
void stopProgram(pid_t pid);

// Starts a program that writes one line to the descriptor it is given when it is ready (the argument
// "{fd}" stands for that descriptor's number) and gives back that line.
QByteArray startProgramUntilReady(std::vector<std::string> arguments);

// Whether a program of the session has ended by itself; one that has is reaped and forgotten.
bool programEnded(pid_t pid);

// Ends the test process when its session cannot start, saying why.
[[noreturn]] void failToStart(const char *what);

} // namespace RealSession
