/*
 * Spawns the port listener helper with its standard output on a close-on-exec pipe. It reads one
 * line of port numbers from that pipe before returning the process. The free functions beside it
 * filter port lists by pid and pull out the numbers. The destructor kills and reaps the child
 * unless waitForExit already reaped it.
 */
#include "ListenerProcess.h"

#include "TestSandbox.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

QByteArray portListenerPath() {
    return QByteArrayLiteral(TOLVIN_PORT_LISTENER);
}

QByteArray portListenerNamed(const QByteArray &name) {
    // Each call makes a fresh sandbox folder and a link inside it. A failed link aborts the run.
    const QByteArray path = QFile::encodeName(TestSandbox::makeFolder(QStringLiteral("bin"))) + '/' + name;
    if (!QFile::link(QFile::decodeName(portListenerPath()), QFile::decodeName(path)))
        qFatal("cannot link %s", path.constData());
    return path;
}

QList<PortInfo> portsOfProcess(const QList<PortInfo> &ports, pid_t pid) {
    QList<PortInfo> found;
    for (const PortInfo &port : ports) {
        if (port.pid == pid)
            found.append(port);
    }
    return found;
}

QList<qint64> portNumbers(const QList<PortInfo> &ports) {
    QList<qint64> numbers;
    for (const PortInfo &port : ports)
        numbers.append(port.port);
    return numbers;
}

std::unique_ptr<ListenerProcess> ListenerProcess::start(const QByteArray &program,
                                                        const QList<QByteArray> &arguments) {
    int fds[2];
    // O_CLOEXEC keeps both ends out of the child except the write end duplicated onto its stdout.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return nullptr;
    }
    // argv points into these byte arrays, so strings must outlive the spawn call.
    QList<QByteArray> strings = QList<QByteArray>{program} + arguments;
    std::vector<char *> argv;
    for (QByteArray &string : strings) {
        argv.push_back(string.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end is closed at once, so the child holds the only writer and a read sees
    // end of file once the child's stdout closes.
    close(fds[1]);
    if (error != 0) {
        close(fds[0]);
        return nullptr;
    }
    // The process is owned from here, so each early return below kills and reaps the child through
    // the destructor.
    std::unique_ptr<ListenerProcess> process(new ListenerProcess(pid, {}));
    QByteArray line;
    QElapsedTimer clock;
    clock.start();
    // Reads one byte at a time until a newline, for up to 30 s overall in 100 ms polls. A read of
    // zero bytes or an error stops the loop at once.
    while (!line.endsWith('\n') && clock.elapsed() < 30'000) {
        pollfd readable{fds[0], POLLIN, 0};
        if (poll(&readable, 1, 100) <= 0) {
            continue;
        }
        char byte = 0;
        if (read(fds[0], &byte, 1) != 1) {
            break;
        }
        line.append(byte);
    }
    close(fds[0]);
    if (!line.endsWith('\n')) {
        return nullptr;
    }
    // Takes space-separated numbers, so "40123 40124\n" gives 40123 and 40124. Empty pieces from
    // doubled spaces are skipped.
    for (const QByteArray &port : line.trimmed().split(' ')) {
        if (!port.isEmpty()) {
            process->m_ports.append(port.toLongLong());
        }
    }
    return process;
}

ListenerProcess::~ListenerProcess() {
    if (!m_reaped) {
        ::kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

bool ListenerProcess::waitForExit(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!m_reaped && clock.elapsed() < milliseconds) {
        // WNOHANG checks without blocking. Once the child is reaped, the destructor leaves the pid
        // alone.
        m_reaped = waitpid(m_pid, nullptr, WNOHANG) == m_pid;
        if (!m_reaped) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return m_reaped;
}
