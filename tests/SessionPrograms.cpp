#include "SessionPrograms.h"

#include "EndWithParent.h"
#include "SessionInput.h"
#include "TestSandbox.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace RealSession {

namespace {

// The programs of the session, ended in reverse order when the process exits.
struct Children {
    std::vector<pid_t> pids;
    ~Children() { stopAll(); }
    void stopAll() {
        for (auto it = pids.rbegin(); it != pids.rend(); ++it) {
            ::kill(*it, SIGTERM);
            int status = 0;
            // The server ends in well under a second; a wedged one is killed.
            for (int tries = 0; tries < 200 && ::waitpid(*it, &status, WNOHANG) == 0; ++tries)
                ::usleep(10'000);
            if (::waitpid(*it, &status, WNOHANG) == 0) {
                ::kill(*it, SIGKILL);
                ::waitpid(*it, &status, 0);
            }
        }
        pids.clear();
        // The programs they started (weston's clients) came to this process when their parent ended, and
        // end soon after it.
        QDeadlineTimer deadline(2'000);
        for (pid_t pid = 0; pid >= 0 && !deadline.hasExpired();) {
            pid = ::waitpid(-1, nullptr, WNOHANG);
            if (pid == 0)
                ::usleep(10'000);
        }
    }
};

// The command line of a program, its arguments separated by spaces.
QByteArray commandLine(pid_t pid) {
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return file.open(QIODevice::ReadOnly) ? file.readAll().replace('\0', ' ').trimmed() : QByteArray();
}

// Each thread of a program: its name, its state and the kernel function it sleeps in.
QByteArray threadStates(pid_t pid) {
    QByteArray states;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const auto read = [&](const char *name) {
            QFile file(tasks + u'/' + task + u'/' + QLatin1String(name));
            return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
        };
        const QByteArray stat = read("stat");
        // The state follows the name, which is in parentheses and may hold spaces.
        const qsizetype nameEnd = stat.lastIndexOf(')');
        states += "[" + read("comm") + " " + stat.mid(nameEnd + 2, 1) + " " + read("wchan") + "] ";
    }
    return states.trimmed();
}

Children &children() {
    static Children instance;
    return instance;
}

} // namespace

void failToStart(const char *what) {
    std::fprintf(stderr, "Cannot start the test session: %s\n", what);
    std::exit(2);
}

pid_t startProgram(const std::vector<std::string> &arguments, int keepOpen) {
    const std::string log = (TestSandbox::root() + QStringLiteral("/session.log")).toStdString();
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
        failToStart("fork");
    if (pid == 0) {
        endWithParent(parent, SIGTERM);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
        }
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0)
            ::dup2(null, STDIN_FILENO);
        for (int fd = 3; fd < 1024; ++fd) {
            if (fd != keepOpen)
                ::close(fd);
        }
        std::vector<char *> argv;
        for (const std::string &argument : arguments)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    children().pids.push_back(pid);
    return pid;
}

void stopProgram(pid_t pid) {
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    // The program may wait, as it ends, on a service this process hosts (the panel, a portal): events run
    // meanwhile. One that still has not ended is killed, and fails the case with what its threads wait on.
    if (!waitFor([pid] { return ::waitpid(pid, nullptr, WNOHANG) != 0; }, 60'000)) {
        const QByteArray message =
            "program " + QByteArray::number(pid) + " (" + commandLine(pid) +
            ") did not end within 60 s of SIGTERM; killed. Its threads: " + threadStates(pid);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        if (QTest::currentTestFunction())
            QTest::qFail(message.constData(), __FILE__, __LINE__);
        else
            qCritical("%s", message.constData());
    }
    std::erase(children().pids, pid);
}

QByteArray startProgramUntilReady(std::vector<std::string> arguments) {
    int fds[2];
    if (::pipe(fds) != 0)
        failToStart("pipe");
    for (std::string &argument : arguments) {
        if (const auto at = argument.find("{fd}"); at != std::string::npos)
            argument.replace(at, 4, std::to_string(fds[1]));
    }
    startProgram(arguments, fds[1]);
    ::close(fds[1]);
    QByteArray line;
    QDeadlineTimer deadline(60'000);
    while (!line.endsWith('\n')) {
        pollfd readable{fds[0], POLLIN, 0};
        char byte = 0;
        if (::poll(&readable, 1, int(qMax<qint64>(0, deadline.remainingTime()))) <= 0 ||
            ::read(fds[0], &byte, 1) != 1)
            failToStart((arguments.front() + " did not say it was ready").c_str());
        line.append(byte);
    }
    ::close(fds[0]);
    return line.trimmed();
}

bool programEnded(pid_t pid) {
    if (::waitpid(pid, nullptr, WNOHANG) != pid)
        return false;
    std::erase(children().pids, pid);
    return true;
}

} // namespace RealSession
