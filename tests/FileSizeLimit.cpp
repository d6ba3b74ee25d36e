/*
 * Saves the current file-size limit and SIGXFSZ handler, installs an ignoring handler, and lowers
 * only the soft limit. The destructor restores both, and any failing step aborts the run.
 */
#include "FileSizeLimit.h"

#include <QtGlobal>

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    rlimit limited{};
    if (getrlimit(RLIMIT_FSIZE, &m_previous) != 0 || sigaction(SIGXFSZ, &ignore, &m_previousHandler) != 0) {
        qFatal("cannot limit the file size");
    }
    limited = m_previous;
    limited.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limited) != 0) {
        qFatal("cannot limit the file size");
    }
}

FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_previous);
    sigaction(SIGXFSZ, &m_previousHandler, nullptr);
}
