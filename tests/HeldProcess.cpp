#include "HeldProcess.h"

#include <QtGlobal>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

pid_t HeldProcess::pid() {
    if (m_pid > 0)
        return m_pid;
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
        // It ends with the test, however the test ends.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
            ::_exit(1);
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
