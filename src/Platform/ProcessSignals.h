#pragma once

#include <sys/types.h>

// Signals to processes known only by id. Ids below 1 are refused: kill() reads 0 and negative ids
// as process groups or as every process of the user.
namespace ProcessSignals {

// Sends the signal; false when refused or when kill() fails.
bool send(pid_t pid, int signal);

// kill(pid, 0) == 0: the process exists and this user may signal it.
bool exists(pid_t pid);

} // namespace ProcessSignals
