#pragma once

#include <csignal>
#include <sys/types.h>

// For a process the test starts, between fork and exec: the kernel sends it the signal when the test
// (parent, taken before the fork) ends, however it ends; it exits at once where the test has ended already,
// as then no signal would come. Calls only what is safe after a fork.
void endWithParent(pid_t parent, int signal = SIGKILL);
