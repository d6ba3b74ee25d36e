#include "ProcessSignals.h"

#include <csignal>

namespace ProcessSignals {

bool send(pid_t pid, int signal) {
    return pid >= 1 && ::kill(pid, signal) == 0;
}

bool exists(pid_t pid) {
    return send(pid, 0);
}

} // namespace ProcessSignals
