#pragma once

#include "Models/PortInfo.h"
#include "Platform/SystemPrograms.h"

#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <sys/types.h>

// The listening TCP ports of the machine with their processes, the filter that hides system processes
// (kept in the user defaults under "hideSystemPorts"), scanning and killing. Lives on the GUI thread;
// scans and kills run on the thread pool and never block it.
class PortScanner : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(bool hideSystemProcesses READ hideSystemProcesses WRITE setHideSystemProcesses NOTIFY
                   hideSystemProcessesChanged)

public:
    // Sends a signal to a process; gives whether kill() succeeded.
    using SignalSender = std::function<bool(pid_t pid, int signal)>;

    explicit PortScanner(QObject *parent = nullptr);

    // The last scan's result, less the entries removed by kills since; sorted by port.
    const QList<PortInfo> &ports() const { return m_ports; }
    bool isScanning() const { return m_isScanning; }
    bool hideSystemProcesses() const { return m_hideSystemProcesses; }
    // Stores the value under "hideSystemPorts" at every call.
    void setHideSystemProcesses(bool hide);

    // ports(), without the system processes while hideSystemProcesses() is on; order kept.
    QList<PortInfo> filteredPorts() const;

    // Starts a scan on the thread pool unless one is running; the result replaces ports() when it
    // arrives, and isScanning() is true until then.
    void scan();

    // Removes every entry with the record's port and process id at once, then sends the process SIGTERM
    // and, half a second later, SIGKILL on the thread pool. Process ids below 2 are never signalled.
    void killPort(const PortInfo &port);

    // Replaces ProcessSignals::send for the signals of killPort(); tests record them here. It is called
    // on a pool thread.
    void setSignalSender(SignalSender sender);

    // One whole scan, blocking: lsof (bounded by 10 seconds), the command lines, the parsed records.
    static QList<PortInfo> performScan();

    // How long lsof may run before it is terminated.
    static constexpr std::chrono::milliseconds lsofTimeout = std::chrono::seconds(10);

    // What `lsof -iTCP -sTCP:LISTEN -P -n +c 0` wrote; empty when it could not run, ran past the time-out
    // (it is then terminated) or wrote text that is not UTF-8. Tests give another program and a shorter
    // time-out in their place.
    static QString runLsof(const QString &program = SystemPrograms::lsof(),
                           std::chrono::milliseconds timeout = lsofTimeout);

Q_SIGNALS:
    void portsChanged();
    void isScanningChanged();
    void hideSystemProcessesChanged();

private:
    void publish(const QList<PortInfo> &ports);
    void setPorts(QList<PortInfo> ports);

    QList<PortInfo> m_ports;
    bool m_isScanning = false;
    bool m_hideSystemProcesses = false;
    QFutureWatcher<QList<PortInfo>> m_scanWatcher;
    SignalSender m_sendSignal;
};
