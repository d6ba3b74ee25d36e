#include "TestSandbox.h"

#include "Platform/DesktopLauncher.h"
#include "Platform/SystemPrograms.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace TestSandbox {

namespace {

// Room left in a socket's path for the names a program gives its sockets below the folder.
constexpr qsizetype longestSocketFolder = 60;

// The runtime folder the sandbox was made with: tests may point XDG_RUNTIME_DIR elsewhere for a while.
QString socketRoot;

// In place of the system's launcher: a test that would start a program of the user's desktop fails, and
// the refusal is written where run-isolated.sh fails the run even when no test function is running.
class RefusingLauncher final : public DesktopLauncher {
public:
    void startDetached(const QString &program, const QStringList &arguments, const QString &) override {
        refuse(QStringLiteral("start ") + (QStringList{program} + arguments).join(' '));
    }
    void openUrl(const QUrl &url) override { refuse(QStringLiteral("open ") + url.toString()); }
    void revealFile(const QString &filePath) override { refuse(QStringLiteral("reveal ") + filePath); }
    void openFolder(const QString &folderPath) override {
        refuse(QStringLiteral("open folder ") + folderPath);
    }

private:
    static void refuse(const QString &request) {
        const QByteArray line = request.toUtf8() + '\n';
        QFile log(root() + QStringLiteral("/refused"));
        if (log.open(QIODevice::WriteOnly | QIODevice::Append))
            log.write(line);
        const QByteArray message =
            "refused to " + line.trimmed() +
            ": tests never start programs of the user's desktop (use a RecordingLauncher)";
        if (QTest::currentTestFunction())
            QTest::qFail(message.constData(), __FILE__, __LINE__);
        else
            qCritical("%s", message.constData());
    }
};

} // namespace

QString root() {
    return qEnvironmentVariable("TOLVIN_TEST_SANDBOX");
}

void require() {
    const QString sandbox = root();
    const char *variables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "TMPDIR"};
    bool ok = !sandbox.isEmpty() && sandbox.startsWith('/');
    for (const char *variable : variables) {
        ok = ok && qEnvironmentVariable(variable).startsWith(sandbox + '/');
    }
    socketRoot = qEnvironmentVariable("XDG_RUNTIME_DIR");
    ok = ok && socketRoot.startsWith(QStringLiteral("/tmp/")) && socketRoot.size() <= longestSocketFolder;
    if (!ok) {
        std::fputs("Refusing to run: tests must start through tests/run-isolated.sh (ctest does this).\n",
                   stderr);
        std::exit(2);
    }
    // The user's own login shell reads start-up files of its own: the tests write zsh's.
    SystemPrograms::setLoginShell(QStringLiteral("/bin/zsh"));
    refuseDesktopPrograms();
}

void refuseDesktopPrograms() {
    static RefusingLauncher refusing;
    DesktopLauncher::setCurrent(&refusing);
}

QString makeFolder(const QString &name) {
    const QString path = root() + "/cases/" + name + '-' + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!QDir().mkpath(path)) {
        qFatal("cannot create %s", qPrintable(path));
    }
    return path;
}

QString makeSocketFolder(const QString &name) {
    QByteArray path = QFile::encodeName(socketRoot + '/' + name + QStringLiteral("-XXXXXX"));
    if (!::mkdtemp(path.data())) {
        qFatal("cannot create a socket folder under %s", qPrintable(socketRoot));
    }
    return QFile::decodeName(path);
}

QString sessionBusConfig() {
    const QString folder = makeSocketFolder(QStringLiteral("bus"));
    const QString config = folder + QStringLiteral("/session.conf");
    writeFile(config, "<busconfig>\n"
                      "  <type>session</type>\n"
                      "  <listen>unix:dir=" +
                          QFile::encodeName(folder) +
                          "</listen>\n"
                          "  <auth>EXTERNAL</auth>\n"
                          "  <policy context=\"default\">\n"
                          "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                          "    <allow eavesdrop=\"true\"/>\n"
                          "    <allow own=\"*\"/>\n"
                          "  </policy>\n"
                          "</busconfig>\n");
    return config;
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
}

void writeExecutable(const QString &path, const QByteArray &bytes) {
    writeFile(path, bytes);
    if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                         QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                         QFileDevice::ExeOther))
        qFatal("cannot make %s executable", qPrintable(path));
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

QByteArray captureStdout(const std::function<void()> &work) {
    // Through a pipe read while the work runs: a file would stop at a file size limit the work runs under.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        qFatal("cannot capture standard output");
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    QByteArray printed;
    std::atomic<bool> done = false;
    // A program the work started may keep the pipe open: reading ends once the work has, and the pipe is
    // empty.
    std::thread reader([&] {
        char buffer[4096];
        for (;;) {
            pollfd readable{fds[0], POLLIN, 0};
            const bool finished = done;
            if (::poll(&readable, 1, finished ? 0 : 20) > 0) {
                const ssize_t count = read(fds[0], buffer, sizeof buffer);
                if (count <= 0)
                    return;
                printed.append(buffer, count);
            } else if (finished) {
                return;
            }
        }
    });
    work();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    done = true;
    reader.join();
    close(fds[0]);
    return printed;
}

namespace {

// Fields of /proc/<pid>/stat after the command name, which may itself hold blanks and parentheses.
QList<QByteArray> statFields(qint64 pid) {
    const QByteArray stat = readFile(QString("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 ? stat.mid(close + 2).split(' ') : QList<QByteArray>();
}

} // namespace

Process identify(qint64 pid) {
    const QList<QByteArray> fields = statFields(pid);
    // Field 22 of the whole line, the start time, is the 20th after the name.
    return {pid, fields.size() > 19 ? fields.at(19).toLongLong() : -1};
}

QList<Process> startedProcesses(const QString &sandbox) {
    const QByteArray mark = "TOLVIN_TEST_SANDBOX=" + QFile::encodeName(sandbox);
    QSet<qint64> spared;
    for (qint64 pid = ::getpid(); pid > 1 && !spared.contains(pid);) {
        spared.insert(pid);
        const QList<QByteArray> fields = statFields(pid);
        pid = fields.size() > 1 ? fields.at(1).toLongLong() : 0;
    }
    QList<Process> started;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || pid < 1 || spared.contains(pid))
            continue;
        const Process process = identify(pid);
        if (!isGone(process) &&
            readFile(QStringLiteral("/proc/%1/environ").arg(pid)).split('\0').contains(mark))
            started.append(process);
    }
    return started;
}

bool waitForStartedProcessesToEnd(const QList<qint64> &kept) {
    return QTest::qWaitFor(
        [&] {
            const QList<Process> started = startedProcesses();
            return std::all_of(started.cbegin(), started.cend(),
                               [&](const Process &process) { return kept.contains(process.pid); });
        },
        20000);
}

void endStartedProcesses() {
    // Each pass reads /proc anew and stops what it finds, so that none of it starts more, then kills it; a
    // process started since the last reading is found by the next pass.
    QElapsedTimer clock;
    clock.start();
    for (QList<Process> started = startedProcesses(); !started.isEmpty(); started = startedProcesses()) {
        if (clock.elapsed() > 20000)
            qFatal("processes started by the test outlived SIGKILL");
        for (const int signal : {SIGSTOP, SIGKILL}) {
            for (const Process &process : started) {
                if (identify(process.pid).startTime == process.startTime)
                    ::kill(pid_t(process.pid), signal);
            }
        }
        // The next pass finds any that is not gone yet.
        [[maybe_unused]] const bool gone = QTest::qWaitFor(
            [&] {
                return std::all_of(started.cbegin(), started.cend(),
                                   [](const Process &p) { return isGone(p); });
            },
            1000);
    }
}

qint64 endedPid() {
    const qint64 largest = readFile(QStringLiteral("/proc/sys/kernel/pid_max")).trimmed().toLongLong();
    if (largest < 1)
        qFatal("TestSandbox: no largest process id");
    return largest + 1;
}

bool isGone(const Process &process) {
    if (process.pid < 1 || process.startTime < 0 || ::kill(pid_t(process.pid), 0) != 0) {
        return true;
    }
    const QList<QByteArray> fields = statFields(process.pid);
    return fields.size() <= 19 || fields.at(19).toLongLong() != process.startTime || fields.at(0) == "Z";
}

} // namespace TestSandbox
