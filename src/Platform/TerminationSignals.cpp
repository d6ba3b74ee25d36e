/*
 * Turns SIGTERM, SIGINT and SIGHUP into a Qt signal using a self-pipe. The handler writes the
 * signal number as one byte into a non-blocking pipe. A QSocketNotifier on the read end then calls
 * readSignals() from the event loop, which emits received() once per byte. The write end lives at
 * file scope because a handler cannot reach an object, so only one instance can work at a time.
 */
#include "TerminationSignals.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array handledSignals{SIGTERM, SIGINT, SIGHUP};

// The writing end of the pipe the handler passes each signal through; -1 while no object exists.
volatile sig_atomic_t writeFd = -1;

// Calls only write(), which is async-signal-safe, and restores errno so the interrupted code does
// not see it change. When the pipe is full the byte is dropped instead of blocking.
void passOn(int signal) {
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    if (writeFd >= 0) {
        (void)!::write(writeFd, &number, 1);
    }
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        // Without a pipe no handler is installed, and the signals keep their earlier actions.
        return;
    }
    m_readFd = fds[0];
    writeFd = fds[1];
    m_notifier = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignals);
    struct sigaction action {};
    action.sa_handler = passOn;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : handledSignals) {
        sigaction(signal, &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals() {
    if (m_readFd < 0) {
        return;
    }
    // The default actions come back before the pipe closes, and writeFd is cleared before close().
    // This keeps a late signal from writing to a closed or reused descriptor.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : handledSignals) {
        sigaction(signal, &action, nullptr);
    }
    delete m_notifier;
    const int fd = writeFd;
    writeFd = -1;
    ::close(fd);
    ::close(m_readFd);
}

void TerminationSignals::readSignals() {
    unsigned char number = 0;
    // The read end is non-blocking, so the loop drains every queued byte and stops once read()
    // finds the pipe empty.
    while (::read(m_readFd, &number, 1) == 1) {
        Q_EMIT received(number);
    }
}
