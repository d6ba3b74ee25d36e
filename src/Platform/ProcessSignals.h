#pragma once

#include <QtGlobal>

#include <optional>
#include <sys/types.h>

// Signals to processes known only by id. Ids below 1 are refused: kill() reads 0 and negative ids
// as process groups or as every process of the user.
namespace ProcessSignals {

// Sends the signal; false when refused or when kill() fails.
bool send(pid_t pid, int signal);

// kill(pid, 0) == 0: the process exists and this user may signal it.
bool exists(pid_t pid);

// A process known by id and start time: an id the system has since given to a newer process is not
// taken for it.
struct Identity {
    pid_t pid = 0;
    quint64 startTime = 0; // clock ticks after boot
    bool operator==(const Identity &) const = default;
};

// The process now holding the id, or nothing when there is none (or the id is below 1).
std::optional<Identity> identify(pid_t pid);

// Whether the id still names the identified process.
bool isRunning(const Identity &process);

// Sends the signal only while the id still names the identified process; false otherwise.
bool send(const Identity &process, int signal);

} // namespace ProcessSignals
