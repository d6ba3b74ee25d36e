#pragma once

#include "Services/PortScanner.h"
#include "Services/ProcessManager.h"

#include <QList>

#include <memory>
#include <optional>
#include <utility>

class QThread;

struct SentSignal {
    pid_t pid = 0;
    int signal = 0;
    qint64 atMilliseconds = 0; // since the recorder was made
    QThread *thread = nullptr;
    bool delivered = false; // sent for real to the process, which was still there
};

// Records the signals a port scanner or a process stop would send, in place of sending them or, when
// asked, besides. What it records is shared with the senders it gives, which a stop's background thread
// may keep after the recorder is gone.
class SignalRecorder {
public:
    enum class Delivery { RecordOnly, AlsoSend };

    explicit SignalRecorder(Delivery delivery = Delivery::RecordOnly);

    PortScanner::SignalSender sender() const;
    ProcessManager::SignalSender processSender() const;

    QList<std::pair<pid_t, int>> sent() const;
    QList<SentSignal> log() const;
    // The first record of that signal to that process.
    std::optional<SentSignal> find(pid_t pid, int signal) const;
    // Waits until the signal has gone to the process, up to the time-out; whether it has.
    bool waitFor(pid_t pid, int signal, int timeoutMilliseconds = 20000) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
