#include "SignalRecorder.h"

PortScanner::SignalSender SignalRecorder::sender() {
    return [this](pid_t pid, int signal) {
        QMutexLocker lock(&m_mutex);
        m_sent.append({pid, signal});
        return true;
    };
}

QList<std::pair<pid_t, int>> SignalRecorder::sent() {
    QMutexLocker lock(&m_mutex);
    return m_sent;
}
