#pragma once

#include <QByteArray>

#include <optional>
#include <sys/types.h>

// A process's argument vector in the layout of the BSD kernel's KERN_PROCARGS2 answer: argc as a
// native-endian 32-bit integer, the executable's path ended by NUL, NUL padding to 8 bytes, then the
// arguments, each ended by NUL. Built here from /proc/PID/cmdline and /proc/PID/exe. The environment
// strings that may follow the arguments in that layout are left out: nothing reads them, and they often
// hold secrets.
namespace ProcessArguments {

// Nothing when the process is gone or its argument vector cannot be read. An executable path that cannot
// be read (another user's process) is left empty; the arguments are still given.
std::optional<QByteArray> read(pid_t pid);

// The kernel's name of the process (/proc/PID/comm without its line feed): the executable's file name
// cut to 15 bytes, possibly inside a character, or the name the process gave itself. Nothing when the
// process is gone.
std::optional<QByteArray> readName(pid_t pid);

} // namespace ProcessArguments
