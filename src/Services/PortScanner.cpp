/*
 * Holds the machine's listening ports and updates them through background scans. scan() runs
 * performScan() on the global pool. The watcher's finished signal hands the result to publish() on
 * this object's thread, and publish() replaces the list and clears isScanning. killPort() takes an
 * entry off the list at once and signals the process on the pool. The hide filter is read from the
 * user defaults at construction and written back on every set.
 */
#include "PortScanner.h"

#include "Extensions/Utf8Text.h"
#include "Platform/ChildProcess.h"
#include "Platform/ProcessArguments.h"
#include "Platform/ProcessSignals.h"
#include "Platform/UserDefaults.h"
#include "Services/LsofOutput.h"
#include "Services/ProcessCommandLine.h"

#include <QStringDecoder>
#include <QThreadPool>
#include <QtConcurrent>

#include <chrono>
#include <csignal>
#include <thread>

namespace {

const QString hideSystemPortsKey = QStringLiteral("hideSystemPorts");

// The time between SIGTERM and SIGKILL, spent on a pool thread.
constexpr std::chrono::milliseconds killGrace{500};

} // namespace

PortScanner::PortScanner(QObject *parent)
    : QObject(parent)
    , m_hideSystemProcesses(UserDefaults::value(hideSystemPortsKey, false).toBool())
    , m_sendSignal([](pid_t pid, int signal) { return ProcessSignals::send(pid, signal); }) {
    connect(&m_scanWatcher, &QFutureWatcher<QList<PortInfo>>::finished, this,
            [this] { publish(m_scanWatcher.result()); });
}

void PortScanner::setHideSystemProcesses(bool hide) {
    const bool changed = hide != m_hideSystemProcesses;
    m_hideSystemProcesses = hide;
    // The notification fires only on a change, but the value is stored on every call.
    if (changed) {
        Q_EMIT hideSystemProcessesChanged();
    }
    UserDefaults::setValue(hideSystemPortsKey, hide);
}

QList<PortInfo> PortScanner::filteredPorts() const {
    if (!m_hideSystemProcesses) {
        return m_ports;
    }
    QList<PortInfo> shown;
    for (const PortInfo &port : m_ports) {
        if (port.processType != ProcessType::System) {
            shown.append(port);
        }
    }
    return shown;
}

void PortScanner::scan() {
    // A scan requested while one runs is dropped, not queued.
    if (m_isScanning) {
        return;
    }
    m_isScanning = true;
    Q_EMIT isScanningChanged();
    m_scanWatcher.setFuture(QtConcurrent::run(&PortScanner::performScan));
}

void PortScanner::killPort(const PortInfo &port) {
    // kill() with pid 0 would reach the caller's own process group, and pid 1 is the init process;
    // neither is signalled.
    if (port.pid < 2) {
        return;
    }
    QList<PortInfo> remaining;
    for (const PortInfo &entry : std::as_const(m_ports)) {
        if (entry.port != port.port || entry.pid != port.pid) {
            remaining.append(entry);
        }
    }
    // The entry disappears before any signal is sent. If the process survives, the next scan
    // brings it back.
    setPorts(std::move(remaining));
    // The task holds its own copy of the sender, so a later setSignalSender() does not change a
    // kill that is already running.
    QThreadPool::globalInstance()->start([pid = pid_t(port.pid), send = m_sendSignal] {
        send(pid, SIGTERM);
        std::this_thread::sleep_for(killGrace);
        // SIGKILL is sent after the grace period whether or not SIGTERM already ended the process.
        send(pid, SIGKILL);
    });
}

void PortScanner::setSignalSender(SignalSender sender) {
    m_sendSignal = std::move(sender);
}

QList<PortInfo> PortScanner::performScan() {
    const QString output = runLsof();
    // Empty output covers lsof failing to start, timing out, or writing text that is not UTF-8.
    if (output.isEmpty()) {
        return {};
    }
    const QStringList lines = LsofOutput::lines(output);
    // A header alone, or no lines at all, means nothing listens.
    if (lines.size() < 2) {
        return {};
    }
    const QSet<qint32> pids = LsofOutput::processIds(lines);
    QHash<qint32, QString> kernelNames;
    for (const qint32 pid : pids) {
        // A pid whose name cannot be read has no entry, so processName() keeps lsof's name for it.
        if (const std::optional<QByteArray> name = ProcessArguments::readName(pid)) {
            kernelNames.insert(pid, Utf8Text::decodeCut(*name));
        }
    }
    return LsofOutput::parse(lines, ProcessCommandLine::readAll(pids), kernelNames);
}

QString PortScanner::runLsof(const QString &program, std::chrono::milliseconds timeout) {
    const std::optional<ChildProcess::Result> result =
        ChildProcess::run(program, {"-iTCP", "-sTCP:LISTEN", "-P", "-n", "+c", "0"},
                          ChildProcess::ErrorOutput::Discard, timeout);
    if (!result || result->timedOut) {
        return {};
    }
    // Any invalid byte anywhere in the output discards all of it, rather than keeping a partly
    // decoded table.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(result->output);
    if (decoder.hasError()) {
        return {};
    }
    return text;
}

void PortScanner::publish(const QList<PortInfo> &ports) {
    setPorts(ports);
    // isScanningChanged fires after portsChanged, so a listener that sees scanning stop already
    // finds the new ports.
    m_isScanning = false;
    Q_EMIT isScanningChanged();
}

void PortScanner::setPorts(QList<PortInfo> ports) {
    // A scan that finds the same list emits nothing.
    if (ports == m_ports) {
        return;
    }
    m_ports = std::move(ports);
    Q_EMIT portsChanged();
}
