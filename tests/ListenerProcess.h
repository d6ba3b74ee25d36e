#pragma once

#include "Models/PortInfo.h"

#include <QByteArray>
#include <QList>

#include <memory>
#include <sys/types.h>

// A running port_listener helper holding listening sockets, started with raw argument bytes (they need
// not be UTF-8). Killed and reaped when destroyed.
class ListenerProcess {
public:
    // Starts `program` (the helper, or a link to it that gives the process another name) with argv[0]
    // set to `program`, and waits until it has printed its ports. Nothing when it fails.
    static std::unique_ptr<ListenerProcess> start(const QByteArray &program,
                                                  const QList<QByteArray> &arguments);

    ~ListenerProcess();
    ListenerProcess(const ListenerProcess &) = delete;
    ListenerProcess &operator=(const ListenerProcess &) = delete;

    pid_t pid() const { return m_pid; }
    // The ports of its sockets, in the order of the arguments.
    const QList<qint64> &ports() const { return m_ports; }

    // Waits up to the time-out for the process to end (killed by someone else) and reaps it.
    bool waitForExit(int milliseconds);

private:
    ListenerProcess(pid_t pid, QList<qint64> ports)
        : m_pid(pid)
        , m_ports(std::move(ports)) {}

    pid_t m_pid = 0;
    QList<qint64> m_ports;
    bool m_reaped = false;
};

// The path of the built helper.
QByteArray portListenerPath();
// A link to the helper named so in a fresh folder: a process started through it goes by that name.
QByteArray portListenerNamed(const QByteArray &name);

// The entries of one process among the ports, and the port numbers of entries, in their order.
QList<PortInfo> portsOfProcess(const QList<PortInfo> &ports, pid_t pid);
QList<qint64> portNumbers(const QList<PortInfo> &ports);
