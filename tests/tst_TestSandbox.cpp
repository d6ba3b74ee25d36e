/*
 * Runs run-isolated.sh as a child process, hands it a small shell command, and checks its exit
 * code, standard output and standard error. Most commands print what the runner gave them, such as
 * the sandbox folder, the runtime folder, variables or process ids. Each case then matches those
 * against the runner's messages and asks TestSandbox whether processes or folders outlived the
 * run. startIsolated and finished are split so that one case can signal the runner between them;
 * runIsolated joins the two for the other cases. One case tests TestSandbox's own sweep of
 * processes the test process started, with no runner at all.
 */
#include "TestSandbox.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <unistd.h>

namespace {

// Every Run here comes from finished, which fills all three fields, so the -1 default never
// reaches a check.
struct Run {
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

using Settings = QList<std::pair<QString, QString>>;

// Starts the command through run-isolated.sh from an environment like a user's desktop session's, under a
// long TMPDIR, with the runner's own settings added, in a process group of its own as from a terminal.
void startIsolated(QProcess &process, const QStringList &command, const Settings &settings) {
    // TMPDIR is made long on purpose. The runner must still put its sockets under a short path,
    // and the sandbox it makes must lie inside this folder, as leavesTheUsersDesktopBehind checks.
    const QString longTemporary =
        TestSandbox::makeFolder(QStringLiteral("a-temporary-folder-as-long-as-a-home")) +
        QStringLiteral("/under-a-home-folder");
    // Created before the start, so the runner is handed a TMPDIR that exists.
    QDir().mkpath(longTemporary);
    // The session values are laid over the test's own environment, so variables such as PATH and
    // HOME carry over into the run.
    QProcessEnvironment desktop = QProcessEnvironment::systemEnvironment();
    // Each value here is one the runner has to clear or replace; the rows of
    // leavesTheUsersDesktopBehind_data say what each must become inside.
    const Settings session = {
        {"TMPDIR", longTemporary},
        {"TERMINAL", "/bin/false"},
        {"SHELL", "/bin/bash"},
        {"DISPLAY", ":0"},
        {"WAYLAND_DISPLAY", "wayland-0"},
        {"XDG_CURRENT_DESKTOP", "GNOME"},
        {"XDG_SESSION_TYPE", "wayland"},
        {"XDG_DATA_DIRS", "/usr/local/share:/usr/share"},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"},
        {"QT_QPA_PLATFORMTHEME", "gtk3"},
        {"QT_SCALE_FACTOR", "2"},
        {"LC_ALL", "C"},
        {"BROWSER", "firefox"},
        {"ZDOTDIR", "/home/someone/.config/zsh"},
    };
    // Because settings are appended to session, a name a case gives is inserted last and wins over
    // the session value of the same name.
    for (const auto &[name, value] : session + settings)
        desktop.insert(name, value);
    process.setProcessEnvironment(desktop);
    // setpgid(0, 0) runs in the child before exec and makes the runner the leader of a new group
    // whose id is its pid. Signalling minus that pid then reaches the whole run, as Ctrl-C would,
    // and never the test process.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(QStringLiteral(TOLVIN_RUN_ISOLATED), command);
}

// A runner that hangs for 60 s ends the whole test binary through qFatal, not just one case.
// Output is read only once the runner has ended, from what QProcess kept buffered.
Run finished(QProcess &process) {
    if (!process.waitForFinished(60000))
        qFatal("run-isolated.sh did not finish");
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// Runs the command through run-isolated.sh to its end.
Run runIsolated(const QStringList &command, const Settings &settings = {}) {
    QProcess process;
    startIsolated(process, command, settings);
    return finished(process);
}

// What a run left that still runs.
QList<TestSandbox::Process> leftBehind(const QByteArray &sandbox) {
    // The printed path comes back as raw bytes and is decoded the way file names are. An empty
    // result means the runner's sweep found everything tied to that sandbox.
    return TestSandbox::startedProcesses(QString::fromLocal8Bit(sandbox));
}

// A command that leaves a process behind that keeps starting more, and prints its sandbox.
const QString forkingLeftover = QStringLiteral("setsid sh -c 'while :; do sleep 1000 & sleep 0.01; done' "
                                               ">/dev/null 2>&1 & echo \"$TOLVIN_TEST_SANDBOX\"; "
                                               "sleep 0.5");

} // namespace

class TestTestSandbox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows pair each variable with what the runner must leave inside. QT_QPA_PLATFORM is not
    // among startIsolated's session values, so its row checks a value the runner adds itself.
    void leavesTheUsersDesktopBehind_data() {
        QTest::addColumn<QString>("variable");
        // "<sandbox>/…" lies in the run's sandbox, "-" is unset.
        QTest::addColumn<QString>("expected");
        QTest::newRow("TERMINAL refuses") << "TERMINAL"
                                          << "<sandbox>/refusing/x-terminal-emulator";
        // The expected value ends in ':', so the check treats it as a prefix: the refusing folder
        // must come first, and whatever follows is free.
        QTest::newRow("PATH starts with refusing stand-ins") << "PATH"
                                                             << "<sandbox>/refusing:";
        QTest::newRow("zsh") << "SHELL"
                             << "/bin/zsh";
        QTest::newRow("no X display") << "DISPLAY"
                                      << "-";
        QTest::newRow("no Wayland display") << "WAYLAND_DISPLAY"
                                            << "-";
        QTest::newRow("no desktop") << "XDG_CURRENT_DESKTOP"
                                    << "-";
        QTest::newRow("no session type") << "XDG_SESSION_TYPE"
                                         << "-";
        QTest::newRow("no installed applications") << "XDG_DATA_DIRS"
                                                   << "<sandbox>/data-dirs";
        QTest::newRow("no platform theme") << "QT_QPA_PLATFORMTHEME"
                                           << "-";
        QTest::newRow("no scaling") << "QT_SCALE_FACTOR"
                                    << "-";
        QTest::newRow("one locale") << "LC_ALL"
                                    << "-";
        QTest::newRow("no browser") << "BROWSER"
                                    << "-";
        QTest::newRow("no zsh start-up folder") << "ZDOTDIR"
                                                << "-";
        QTest::newRow("offscreen") << "QT_QPA_PLATFORM"
                                   << "offscreen";
        QTest::newRow("temporary files in the sandbox") << "TMPDIR"
                                                        << "<sandbox>/tmp";
    }

    void leavesTheUsersDesktopBehind() {
        QFETCH(QString, variable);
        QFETCH(QString, expected);
        // The expansion ${VAR-(unset)} prints "(unset)" only for an unset variable, so a variable
        // set to empty prints an empty line and fails a "-" row.
        const Run run = runIsolated(
            {QStringLiteral("/bin/sh"), QStringLiteral("-c"),
             QStringLiteral("echo \"$TOLVIN_TEST_SANDBOX\"; echo \"${%1-(unset)}\"").arg(variable)});
        QCOMPARE(run.exitCode, 0);
        const QList<QByteArray> lines = run.output.split('\n');
        QVERIFY(lines.size() >= 2);
        const QString sandbox = QString::fromUtf8(lines.at(0));
        // The trailing slash requires the sandbox to lie inside the long TMPDIR, not to be that
        // folder.
        QVERIFY(sandbox.contains(QStringLiteral("under-a-home-folder/")));
        const QString value = QString::fromUtf8(lines.at(1));
        if (expected == QStringLiteral("-")) {
            QCOMPARE(value, QStringLiteral("(unset)"));
        } else {
            expected.replace(QStringLiteral("<sandbox>"), sandbox);
            // For example, "<sandbox>/refusing:" becomes "/…/sandbox/refusing:", and a PATH of
            // "/…/sandbox/refusing:/usr/bin:/bin" passes by its prefix. On failure the actual
            // value is printed.
            QVERIFY2(value == expected || (expected.endsWith(':') && value.startsWith(expected)),
                     qPrintable(value));
        }
    }

    // The bus and session sockets go in the runtime folder: short whatever TMPDIR is, private, and gone
    // with the run.
    void socketsGoUnderAShortPrivateFolder() {
        const Run run =
            runIsolated({QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                         QStringLiteral("echo \"$XDG_RUNTIME_DIR\"; stat -c %a \"$XDG_RUNTIME_DIR\"; "
                                        "echo \"$DBUS_SESSION_BUS_ADDRESS\"")});
        QCOMPARE(run.exitCode, 0);
        const QList<QByteArray> lines = run.output.split('\n');
        QVERIFY(lines.size() >= 3);
        const QByteArray runtime = lines.at(0);
        // Unix socket paths are bounded in length, so the runtime folder must stay under /tmp and
        // short even though TMPDIR is long.
        QVERIFY2(runtime.startsWith("/tmp/") && runtime.size() <= 30, runtime.constData());
        // stat prints the mode in octal, and 700 means only the owner can enter.
        QCOMPARE(lines.at(1), QByteArray("700"));
        QCOMPARE(lines.at(2), "unix:path=" + runtime + "/no-session-bus");
        // Checked after the runner has ended, so the folder must already be removed.
        QVERIFY(!QFileInfo::exists(QString::fromUtf8(runtime)));
    }

    void startingAProgramOfTheDesktopFailsTheRun_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("the user's terminal") << "\"$TERMINAL\" -e true";
        QTest::newRow("a terminal by name") << "gnome-terminal -- true";
        QTest::newRow("xdg-open") << "xdg-open https://example.com";
        QTest::newRow("an editor") << "code /tmp";
    }

    void startingAProgramOfTheDesktopFailsTheRun() {
        QFETCH(QString, command);
        // The command's own failure is ignored, as a launcher's is.
        const Run run = runIsolated(
            {QStringLiteral("/bin/sh"), QStringLiteral("-c"), command + QStringLiteral("; exit 0")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains("the test started programs of the user's desktop"),
                 run.errors.constData());
    }

    void whatARunLeavesRunningEndsWithItAndFailsIt() {
        const Run run = runIsolated({QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                     QStringLiteral("sleep 1000 >/dev/null 2>&1 & echo $!")});
        // The shell exits 0 once it has echoed, so the 1 is the runner's verdict on the sleep
        // still running.
        QCOMPARE(run.exitCode, 1);
        const qint64 pid = run.output.trimmed().toLongLong();
        QVERIFY(pid > 1);
        QVERIFY2(run.errors.contains("the test left process " + QByteArray::number(pid) + " running"),
                 run.errors.constData());
        // The process must no longer run once the runner has returned.
        QVERIFY(TestSandbox::isGone(TestSandbox::identify(pid)));
    }

    // A program that hangs is ended by the runner before ctest's time-out would end the runner, and what
    // it started, in a session of its own with parent 1, and its folders go as after any run.
    void aProgramPastTheTimeLimitIsEndedAndSweptAway() {
        // With a limit of 1 s and the shell replaced by sleep 1000, only the runner's limit can
        // end the run. The subshell exits at once, which leaves its setsid sleep with parent 1 in
        // a session of its own. Three lines are printed: the orphan's pid, the sandbox and the
        // runtime folder.
        const Run run = runIsolated(
            {QStringLiteral("/bin/sh"), QStringLiteral("-c"),
             QStringLiteral("(setsid sleep 1000 >/dev/null 2>&1 & echo $!); echo \"$TOLVIN_TEST_SANDBOX\"; "
                            "echo \"$XDG_RUNTIME_DIR\"; exec sleep 1000")},
            {{QStringLiteral("TOLVIN_TEST_TIME_LIMIT"), QStringLiteral("1")}});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains("the test ran past its time limit of 1 s"), run.errors.constData());
        const QList<QByteArray> lines = run.output.trimmed().split('\n');
        QCOMPARE(lines.size(), 3);
        const qint64 orphan = lines[0].toLongLong();
        QVERIFY(orphan > 1);
        QVERIFY2(run.errors.contains("the test left process " + QByteArray::number(orphan) + " running"),
                 run.errors.constData());
        QVERIFY(TestSandbox::isGone(TestSandbox::identify(orphan)));
        // lines.mid(1) holds the sandbox and the runtime folder; both must be removed.
        for (const QByteArray &folder : lines.mid(1)) {
            QVERIFY(folder.startsWith('/'));
            QVERIFY2(!QFileInfo::exists(QString::fromLocal8Bit(folder)), folder.constData());
        }
    }

    // Ctrl-C at the terminal reaches the whole group; a TERM may reach the runner alone. Either way the
    // test ends, and what it started and its folders go.
    void anInterruptedRunIsSweptToo_data() {
        QTest::addColumn<bool>("wholeGroup");
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("exitCode");
        // The expected codes are 128 plus the signal number: 2 for SIGINT gives 130, and 15 for
        // SIGTERM gives 143.
        QTest::newRow("Ctrl-C") << true << int(SIGINT) << 130;
        QTest::newRow("TERM to the runner") << false << int(SIGTERM) << 143;
    }

    void anInterruptedRunIsSweptToo() {
        QFETCH(bool, wholeGroup);
        QFETCH(int, signal);
        QFETCH(int, exitCode);
        QProcess process;
        startIsolated(
            process,
            {QStringLiteral("/bin/sh"), QStringLiteral("-c"),
             QStringLiteral("(setsid sleep 1000 >/dev/null 2>&1 & echo $!); echo \"$TOLVIN_TEST_SANDBOX\"; "
                            "echo \"$XDG_RUNTIME_DIR\"; exec sleep 1000")},
            {});
        QByteArray output;
        // Output accumulates because each read drains what was buffered. Waiting for all three
        // lines ensures the orphan and both folders exist before the signal is sent.
        QTRY_VERIFY_WITH_TIMEOUT((output += process.readAllStandardOutput()).count('\n') == 3, 20000);
        ::kill(wholeGroup ? -pid_t(process.processId()) : pid_t(process.processId()), signal);
        const Run run = finished(process);
        QCOMPARE(run.exitCode, exitCode);
        const QList<QByteArray> lines = output.trimmed().split('\n');
        const qint64 orphan = lines[0].toLongLong();
        QVERIFY(orphan > 1);
        QVERIFY2(run.errors.contains("the test left process " + QByteArray::number(orphan) + " running"),
                 run.errors.constData());
        // lines[1] is the sandbox path, the same key that leftBehind uses.
        QVERIFY(leftBehind(lines[1]).isEmpty());
        for (const QByteArray &folder : lines.mid(1)) {
            QVERIFY(folder.startsWith('/'));
            QVERIFY2(!QFileInfo::exists(QString::fromLocal8Bit(folder)), folder.constData());
        }
    }

    // A leftover that keeps starting processes is ended with all it started, also those it starts while
    // the runner sweeps.
    void aLeftoverThatKeepsStartingProcessesEndsWithAllItStarted() {
        // The loop keeps starting sleeps in a session of its own, and the final half-second sleep
        // lets it start several before the command ends. The runner must end them all, including
        // those started during its sweep.
        const Run run = runIsolated({QStringLiteral("/bin/sh"), QStringLiteral("-c"), forkingLeftover});
        QCOMPARE(run.exitCode, 1);
        const QByteArray sandbox = run.output.trimmed();
        QVERIFY(sandbox.startsWith('/'));
        // An empty list means no process tied to this sandbox is left.
        QVERIFY(leftBehind(sandbox).isEmpty());
    }

    // The machine's own tunnel clients are never found, nor run, in a run: only a test's stand-ins are.
    void theMachinesTunnelClientsAreHidden() {
        // The folder name holds a space, which is why the clients' script quotes the path of ran.
        // Each client appends to ran if it is ever run.
        const QString machine = TestSandbox::makeFolder(QStringLiteral("machine bin"));
        for (const char *client : {"cloudflared", "tmole"}) {
            TestSandbox::writeExecutable(machine + '/' + QLatin1String(client),
                                         "#!/bin/sh\necho \"$0 $*\" >> '" + QFile::encodeName(machine) +
                                             "/ran'\n");
        }
        TestSandbox::writeExecutable(machine + QStringLiteral("/machine-tool"), "#!/bin/sh\necho tool ran\n");
        // A login interactive zsh reads its start-up files, so `which` inside it also sees folders
        // those files would add. Only machine-tool may be found and run. The trailing exit 0 makes
        // the runner's exit code depend only on its own checks.
        const Run run = runIsolated(
            {QStringLiteral("/bin/sh"), QStringLiteral("-c"),
             QStringLiteral(
                 "for p in cloudflared tmole machine-tool; do "
                 "/bin/zsh -lic \"which $p\" </dev/null >/dev/null 2>&1 && echo \"$p found\"; done; "
                 "machine-tool; cloudflared tunnel --url http://localhost:3000; tmole 3000; exit 0")},
            {{QStringLiteral("TOLVIN_TEST_PROGRAM_FOLDERS"), machine + QStringLiteral(":/usr/bin:/bin")}});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.output, QByteArray("machine-tool found\ntool ran\n"));
        // On failure the message shows which clients ran, with their arguments.
        QVERIFY2(!QFile::exists(machine + QStringLiteral("/ran")),
                 TestSandbox::readFile(machine + "/ran").constData());
    }

    // Between cases: processes of any descent, also those no longer the test's children and deaf to
    // SIGTERM; the test itself goes on.
    void endsTheProcessesACaseStarted() {
        const QString pidFile = TestSandbox::makeFolder(QStringLiteral("started")) + QStringLiteral("/pid");
        qint64 shell = 0;
        // startDetached leaves the shell outside the test's children. trap '' TERM makes the shell
        // ignore SIGTERM, and `wait` keeps it alive beside its sleep.
        QVERIFY(QProcess::startDetached(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("trap '' TERM; sleep 1000 & echo $! > '%1'; wait").arg(pidFile)},
            {}, &shell));
        // A trailing newline shows the whole pid has been written, not just part of it.
        QTRY_VERIFY_WITH_TIMEOUT(TestSandbox::readFile(pidFile).endsWith('\n'), 10000);
        // Both are identified while they still run, so the later isGone checks refer to these same
        // processes.
        const QList<TestSandbox::Process> started = {
            TestSandbox::identify(shell),
            TestSandbox::identify(TestSandbox::readFile(pidFile).trimmed().toLongLong())};
        for (const TestSandbox::Process &process : started)
            QVERIFY(!TestSandbox::isGone(process));
        // And one that keeps starting processes.
        QVERIFY(QProcess::startDetached(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("while :; do sleep 1000 & sleep 0.01; done")}));
        // At least five processes are counted, so the forking loop is running before the sweep
        // starts.
        QTRY_VERIFY_WITH_TIMEOUT(TestSandbox::startedProcesses().size() >= 5, 20000);
        TestSandbox::endStartedProcesses();
        for (const TestSandbox::Process &process : started)
            QVERIFY(TestSandbox::isGone(process));
        // Zero also covers the sleeps the loop started while endStartedProcesses was at work.
        QCOMPARE(TestSandbox::startedProcesses().size(), 0);
    }

    void aRunThatStartsNothingKeepsItsExitCode_data() {
        QTest::addColumn<int>("exitCode");
        QTest::newRow("passed") << 0;
        QTest::newRow("failed") << 3;
    }

    void aRunThatStartsNothingKeepsItsExitCode() {
        QFETCH(int, exitCode);
        const Run run = runIsolated(
            {QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("exit %1").arg(exitCode)});
        QCOMPARE(run.exitCode, exitCode);
        // A run that leaves nothing behind must pass its exit code through unchanged and add
        // nothing to standard error.
        QVERIFY2(run.errors.isEmpty(), run.errors.constData());
    }
};

TOLVIN_TEST_MAIN(TestTestSandbox)
#include "tst_TestSandbox.moc"
