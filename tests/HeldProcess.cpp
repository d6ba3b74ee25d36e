/*
 * Forks lazily on the first pid() call. The child arranges to end with the test process and execs
 * sleep, exiting 127 if the exec fails. The destructor kills and reaps only a child it started.
 */
#include "HeldProcess.h"

#include "EndWithParent.h"

#include <QtGlobal>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

pid_t HeldProcess::pid() {
    if (m_pid > 0)
        return m_pid;
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
        endWithParent(parent);
        ::execl("/bin/sleep", "sleep", "1000", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    if (m_pid < 0)
        qFatal("HeldProcess: fork failed");
    return m_pid;
}

HeldProcess::~HeldProcess() {
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
}
