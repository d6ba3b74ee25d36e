/*
 * Arms the parent-death signal in a child and exits when it is already orphaned.
 */
#include "EndWithParent.h"

#include <sys/prctl.h>
#include <unistd.h>

void endWithParent(pid_t parent, int signal) {
    if (::prctl(PR_SET_PDEATHSIG, signal) != 0 || ::getppid() != parent)
        ::_exit(1);
}
