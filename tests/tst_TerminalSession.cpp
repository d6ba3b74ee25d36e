#include "TestSandbox.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <functional>

#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int deadline = 30000;

// An interactive bash on a pseudo-terminal of its own, as a user's terminal window runs it; what the
// terminal shows is read as it comes, so that no program on it blocks on a full terminal.
class TerminalShell {
public:
    TerminalShell() {
        m_shell = forkpty(&m_master, nullptr, nullptr, nullptr);
        if (m_shell == 0) {
            execl("/bin/bash", "bash", "--norc", "--noprofile", "-i", static_cast<char *>(nullptr));
            _exit(127);
        }
        if (m_shell > 0) {
            fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK | O_CLOEXEC);
        }
    }
    ~TerminalShell() {
        if (m_shell > 0) {
            ::kill(m_shell, SIGKILL);
            waitpid(m_shell, nullptr, 0);
        }
        if (m_master >= 0) {
            close(m_master);
        }
    }
    TerminalShell(const TerminalShell &) = delete;
    TerminalShell &operator=(const TerminalShell &) = delete;

    pid_t shell() const { return m_shell; }

    // The process group that has the terminal: the one its keys and Ctrl+C go to.
    pid_t foregroundGroup() {
        readScreen();
        return tcgetpgrp(m_master);
    }

    void type(const QByteArray &keys) {
        QCOMPARE(::write(m_master, keys.constData(), size_t(keys.size())), keys.size());
    }

    char interruptKey() const {
        termios settings{};
        tcgetattr(m_master, &settings);
        return char(settings.c_cc[VINTR]);
    }

    const QByteArray &screen() {
        readScreen();
        return m_screen;
    }

private:
    void readScreen() {
        char buffer[4096];
        for (ssize_t count; (count = ::read(m_master, buffer, sizeof buffer)) > 0;) {
            m_screen.append(buffer, count);
        }
    }

    int m_master = -1;
    pid_t m_shell = -1;
    QByteArray m_screen;
};

// Polls the condition until it holds or the deadline passes.
bool waitFor(const std::function<bool()> &condition) {
    const QDeadlineTimer timer(deadline);
    while (!condition()) {
        if (timer.hasExpired()) {
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

QList<qint64> lookupShells(const QString &record) {
    QList<qint64> pids;
    for (const QByteArray &line : TestSandbox::readFile(record).split('\n')) {
        if (!line.isEmpty()) {
            pids.append(line.toLongLong());
        }
    }
    return pids;
}

} // namespace

// The program started from a terminal, as a user starts it from a shell: the terminal stays the
// program's while it runs, whatever it starts, and Ctrl+C there ends it.
class TestTerminalSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { TestSandbox::endStartedProcesses(); }

    void terminalStaysTheProgramsAndCtrlCEndsIt() {
        const QString home = TestSandbox::makeFolder("terminal home");
        qputenv("HOME", QFile::encodeName(home));
        // The login shell's profile, read by the look-up of each tunnel client at start, notes the
        // look-up's shell and takes a moment, long enough for a shell that took the terminal to be seen.
        const QString record = home + "/lookups";
        const QByteArray profile = "echo $$ >> '" + QFile::encodeName(record) + "'\nsleep 1\n";
        for (const QString name : {".profile", ".zprofile"}) {
            TestSandbox::writeFile(home + '/' + name, profile);
        }

        TerminalShell terminal;
        QVERIFY(terminal.shell() > 0);
        QVERIFY2(waitFor([&] { return terminal.foregroundGroup() == terminal.shell(); }), terminal.screen());
        terminal.type("'" + QByteArray(TOLVIN_APP) + "'\n");

        pid_t program = 0;
        QVERIFY2(waitFor([&] {
                     program = terminal.foregroundGroup();
                     return program != terminal.shell() && program > 0 &&
                            QFileInfo(QString("/proc/%1/exe").arg(program)).symLinkTarget() ==
                                QFileInfo(TOLVIN_APP).canonicalFilePath();
                 }),
                 terminal.screen());

        // Both look-ups (cloudflared and tmole) ran their login shell to its end; a later look-up (the
        // popover's, once it opens as a window for want of a tray) may add more.
        QVERIFY2(waitFor([&] {
                     const QList<qint64> shells = lookupShells(record);
                     return shells.size() >= 2 && std::all_of(shells.cbegin(), shells.cend(), [](qint64 pid) {
                                return TestSandbox::isGone(TestSandbox::identify(pid));
                            });
                 }),
                 TestSandbox::readFile(record));
        QCOMPARE(terminal.foregroundGroup(), program);
        QVERIFY(::kill(program, 0) == 0);

        const TestSandbox::Process started = TestSandbox::identify(program);
        terminal.type(QByteArray(1, terminal.interruptKey()));
        QVERIFY2(waitFor([&] { return TestSandbox::isGone(started); }), terminal.screen());
        QVERIFY2(waitFor([&] { return terminal.foregroundGroup() == terminal.shell(); }), terminal.screen());
    }
};

TOLVIN_TEST_MAIN(TestTerminalSession)
#include "tst_TerminalSession.moc"
