#include "SignalRecorder.h"

#include <QTest>
#include <QThread>

SignalRecorder::SignalRecorder() {
    m_clock.start();
}

PortScanner::SignalSender SignalRecorder::sender() {
    return [this](pid_t pid, int signal) {
        QMutexLocker lock(&m_mutex);
        m_sent.append({pid, signal, m_clock.elapsed(), QThread::currentThread()});
        return true;
    };
}

QList<std::pair<pid_t, int>> SignalRecorder::sent() {
    QList<std::pair<pid_t, int>> pairs;
    for (const SentSignal &entry : log())
        pairs.append({entry.pid, entry.signal});
    return pairs;
}

QList<SentSignal> SignalRecorder::log() {
    QMutexLocker lock(&m_mutex);
    return m_sent;
}

bool SignalRecorder::waitFor(pid_t pid, int signal, int timeoutMilliseconds) {
    return QTest::qWaitFor([&] { return sent().contains(std::make_pair(pid, signal)); }, timeoutMilliseconds);
}
