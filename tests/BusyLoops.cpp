#include "BusyLoops.h"

#include "RealSession.h"
#include "TestSandbox.h"

#include <QThread>

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

struct ProcessorTimes {
    double total = 0;
    double idle = 0;
};

// The processors' times since boot, as the first line of /proc/stat adds them up.
ProcessorTimes processorTimes() {
    const QList<QByteArray> fields =
        TestSandbox::readFile(QStringLiteral("/proc/stat")).split('\n').value(0).simplified().split(' ');
    ProcessorTimes times;
    for (qsizetype field = 1; field < fields.size(); ++field) {
        const double ticks = fields.at(field).toDouble();
        times.total += ticks;
        // idle and iowait
        if (field == 4 || field == 5)
            times.idle += ticks;
    }
    return times;
}

// How many processors went unused over a fifth of a second.
int idleProcessors() {
    const ProcessorTimes before = processorTimes();
    QThread::msleep(200);
    const ProcessorTimes after = processorTimes();
    const double total = after.total - before.total;
    if (total <= 0)
        return int(std::thread::hardware_concurrency());
    const double idle = (after.idle - before.idle) / total * std::thread::hardware_concurrency();
    return std::clamp(int(std::lround(idle)), 0, int(std::thread::hardware_concurrency()));
}

} // namespace

BusyLoops::BusyLoops() {
    for (int loop = idleProcessors(); loop > 0; --loop)
        m_pids.push_back(RealSession::startProgram({"sh", "-c", "while :; do :; done"}));
}

BusyLoops::~BusyLoops() {
    for (const pid_t pid : m_pids)
        RealSession::stopProgram(pid);
}
