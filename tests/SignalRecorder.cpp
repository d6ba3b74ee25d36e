/*
 * Records signals in one State shared by the recorder and every sender lambda it gives, so a
 * sender kept by a background thread stays valid after the recorder is destroyed. Each send stamps
 * the time from the recorder's clock and, in AlsoSend mode, delivers through ProcessSignals. It
 * then appends under the mutex. Readers copy the list under the same mutex and search the copy.
 */
#include "SignalRecorder.h"

#include "Platform/ProcessSignals.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QTest>
#include <QThread>

struct SignalRecorder::State {
    QMutex mutex;
    QElapsedTimer clock;
    Delivery delivery = Delivery::RecordOnly;
    QList<SentSignal> sent;

    void record(pid_t pid, int signal, qint64 at, bool delivered) {
        QMutexLocker lock(&mutex);
        // Keeps the calling thread, so tests can tell which thread a stop sent from.
        sent.append({pid, signal, at, QThread::currentThread(), delivered});
    }
};

SignalRecorder::SignalRecorder(Delivery delivery)
    : m_state(std::make_shared<State>()) {
    m_state->delivery = delivery;
    m_state->clock.start();
}

PortScanner::SignalSender SignalRecorder::sender() const {
    return [state = m_state](pid_t pid, int signal) {
        const qint64 at = state->clock.elapsed();
        const bool delivered = state->delivery == Delivery::AlsoSend && ProcessSignals::send(pid, signal);
        state->record(pid, signal, at, delivered);
        // In RecordOnly mode the sender reports success without sending anything; in AlsoSend mode
        // it reports whether delivery worked.
        return delivered || state->delivery == Delivery::RecordOnly;
    };
}

ProcessManager::SignalSender SignalRecorder::processSender() const {
    return [state = m_state](const ProcessSignals::Identity &process, int signal) {
        const qint64 at = state->clock.elapsed();
        const bool delivered = state->delivery == Delivery::AlsoSend && ProcessSignals::send(process, signal);
        state->record(process.pid, signal, at, delivered);
        return delivered || state->delivery == Delivery::RecordOnly;
    };
}

QList<std::pair<pid_t, int>> SignalRecorder::sent() const {
    QList<std::pair<pid_t, int>> pairs;
    for (const SentSignal &entry : log())
        pairs.append({entry.pid, entry.signal});
    return pairs;
}

QList<SentSignal> SignalRecorder::log() const {
    QMutexLocker lock(&m_state->mutex);
    return m_state->sent;
}

std::optional<SentSignal> SignalRecorder::find(pid_t pid, int signal) const {
    for (const SentSignal &entry : log()) {
        if (entry.pid == pid && entry.signal == signal)
            return entry;
    }
    return std::nullopt;
}

bool SignalRecorder::waitFor(pid_t pid, int signal, int timeoutMilliseconds) const {
    // Re-reads the log while processing events, until a match turns up or the timeout passes.
    return QTest::qWaitFor([&] { return find(pid, signal).has_value(); }, timeoutMilliseconds);
}
