#include "HeldProcess.h"

#include <QtGlobal>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

HeldProcess::HeldProcess()
    : m_pid(::fork()) {
    if (m_pid == 0) {
        ::execl("/bin/sleep", "sleep", "1000", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    if (m_pid < 0)
        qFatal("HeldProcess: fork failed");
}

HeldProcess::~HeldProcess() {
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
}
