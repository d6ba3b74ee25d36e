#pragma once

#include "Services/PortScanner.h"

#include <QList>
#include <QMutex>

#include <utility>

// Records the signals a port scanner would send, in place of sending them.
class SignalRecorder {
public:
    PortScanner::SignalSender sender();
    QList<std::pair<pid_t, int>> sent();

private:
    QMutex m_mutex;
    QList<std::pair<pid_t, int>> m_sent;
};
