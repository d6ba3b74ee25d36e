/*
 * Wraps a child launched by ChildProcess::startWithPipes. Its output and error pipes each get a
 * read notifier that passes chunks through received and ends with closed. A third pipe marks the
 * exit: onExit then drains both streams before emitting exited. The destructor only drops
 * notifiers and closes descriptors.
 */
#include "PipedChild.h"

#include <cerrno>
#include <unistd.h>

namespace {

void closePipe(int &fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

} // namespace

PipedChild::PipedChild(QObject *parent)
    : QObject(parent) {}

PipedChild::~PipedChild() {
    for (Pipe *each : {&m_output, &m_error, &m_exit}) {
        // Each notifier is destroyed before its descriptor is closed, so it never watches a closed
        // or reused descriptor number.
        each->notifier.reset();
        closePipe(each->fd);
    }
}

bool PipedChild::start(const QString &program, const QStringList &arguments,
                       ChildProcess::Lifetime lifetime) {
    const ChildProcess::PipedLaunch launch = ChildProcess::startWithPipes(program, arguments, lifetime);
    // A pid of 0 means the launch failed; no pipes or notifiers are set up then.
    if (launch.pid == 0) {
        m_errorString = launch.error;
        return false;
    }
    m_pid = launch.pid;
    m_output.fd = launch.outputFd;
    m_error.fd = launch.errorFd;
    m_exit.fd = launch.exitFd;
    for (const Stream stream : {Stream::Output, Stream::Error}) {
        Pipe &each = pipe(stream);
        each.notifier = std::make_unique<QSocketNotifier>(each.fd, QSocketNotifier::Read);
        connect(each.notifier.get(), &QSocketNotifier::activated, this, [this, stream] { readOnce(stream); });
    }
    m_exit.notifier = std::make_unique<QSocketNotifier>(m_exit.fd, QSocketNotifier::Read);
    connect(m_exit.notifier.get(), &QSocketNotifier::activated, this, &PipedChild::onExit);
    return true;
}

bool PipedChild::isRunning() const {
    return m_pid > 0 && !m_exited;
}

bool PipedChild::isFinished() const {
    return m_exited && m_output.fd < 0 && m_error.fd < 0;
}

bool PipedChild::readOnce(Stream stream) {
    Pipe &each = pipe(stream);
    if (each.fd < 0) {
        return false;
    }
    char buffer[16384];
    ssize_t count = 0;
    do {
        count = ::read(each.fd, buffer, sizeof buffer);
    } while (count < 0 && errno == EINTR);
    if (count > 0) {
        Q_EMIT received(stream, QByteArray(buffer, count));
        return true;
    }
    // EAGAIN means the pipe is empty for now, not ended; the stream stays open for the next
    // notification.
    if (count < 0 && errno == EAGAIN) {
        return false;
    }
    // A read of 0 is end of file. Any other error ends the stream the same way: notifier dropped,
    // descriptor closed, closed emitted.
    each.notifier.reset();
    closePipe(each.fd);
    Q_EMIT closed(stream);
    return false;
}

void PipedChild::onExit() {
    m_exit.notifier.reset();
    closePipe(m_exit.fd);
    // The exit may be noticed before the last output: hand over what the pipes hold first.
    while (readOnce(Stream::Output)) {
    }
    while (readOnce(Stream::Error)) {
    }
    // m_exited is set only after the drain, so isRunning stays true until the drained output has
    // been delivered.
    m_exited = true;
    Q_EMIT exited();
}
