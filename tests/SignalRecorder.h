#pragma once

#include "Services/PortScanner.h"

#include <QElapsedTimer>
#include <QList>
#include <QMutex>

#include <utility>

class QThread;

struct SentSignal {
    pid_t pid = 0;
    int signal = 0;
    qint64 atMilliseconds = 0; // since the recorder was made
    QThread *thread = nullptr;
};

// Records the signals a port scanner would send, in place of sending them.
class SignalRecorder {
public:
    SignalRecorder();
    PortScanner::SignalSender sender();
    QList<std::pair<pid_t, int>> sent();
    QList<SentSignal> log();
    // Waits until the signal has gone to the process, up to the time-out; whether it has.
    bool waitFor(pid_t pid, int signal, int timeoutMilliseconds = 20000);

private:
    QMutex m_mutex;
    QElapsedTimer m_clock;
    QList<SentSignal> m_sent;
};
