/*
 * Tests how ProcessManager hands work to programs outside the application: terminal scripts for
 * live and last output, the terminal emulator and its arguments, editors opened through desktop
 * entries, and the browser. RecordingLauncher captures launch requests, so most cases compare them
 * without starting anything. ScriptRun runs the written scripts under zsh to check their real
 * output, and HeldProcess gives a live pid to watch. initTestCase writes a fake terminal emulator,
 * clears TERMINAL and points XDG_DATA_DIRS at an empty folder; each test then sets PATH and other
 * variables through ScopedVariable, which undoes them when it goes out of scope.
 */
#include "HeldProcess.h"
#include "RecordingLauncher.h"
#include "TerminalScripts.h"
#include "TestSandbox.h"

#include "Models/UuidString.h"
#include "Platform/DesktopEntry.h"
#include "Platform/PlatformPaths.h"
#include "Services/ProcessManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>

#include <csignal>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Request = RecordingLauncher::Request;

// Sets an environment variable for the life of the object.
class ScopedVariable {
public:
    // The destructor restores the exact earlier state: a variable that was unset is unset again
    // rather than left empty. Only the pointer to the name is kept, so the name must outlive the
    // object; every use here passes a literal.
    ScopedVariable(const char *name, const QByteArray &value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedVariable() {
        if (m_had) {
            qputenv(m_name, m_old);
        } else {
            qunsetenv(m_name);
        }
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// Returns the permission bits, including setuid, setgid and sticky, or -1 when stat fails. stat
// follows symbolic links.
int modeOf(const QString &path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Runs a script under zsh in its own process group, with SIGINT at its default; the whole group is
// killed when the object goes.
class ScriptRun {
public:
    explicit ScriptRun(const QString &script, const QByteArray &input = {}) {
        // Merged channels keep the script's output and error messages in one stream, in the order
        // written.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // Runs in the child before exec. Its own process group lets the destructor reach the
        // script's children too, and SIGINT is reset because an inherited ignored SIGINT would
        // make the Ctrl+C test meaningless.
        m_process.setChildProcessModifier([] {
            ::setpgid(0, 0);
            ::signal(SIGINT, SIG_DFL);
        });
        m_process.start("/bin/zsh", {script});
        m_process.waitForStarted();
        // Closing the write channel after the input gives the script end of file, so a shell
        // reading commands exits once they are done.
        m_process.write(input);
        m_process.closeWriteChannel();
    }
    ~ScriptRun() {
        if (m_process.processId() > 0) {
            ::kill(-pid_t(m_process.processId()), SIGKILL);
        }
        m_process.waitForFinished(5000);
    }
    QProcess &process() { return m_process; }
    QByteArray output() {
        // readAll drains QProcess's buffer, so output is kept and grows; each call in a retry loop
        // sees everything received so far.
        m_output += m_process.readAll();
        return m_output;
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

} // namespace

class TestOutsideApplications : public QObject {
    Q_OBJECT

private:
    QString m_fakes; // the only folder on PATH while a terminal emulator is looked up

private Q_SLOTS:
    void initTestCase() {
        m_fakes = TestSandbox::makeFolder("terminals");
        // The fake exits at once; only the request recorded by RecordingLauncher matters.
        TestSandbox::writeExecutable(m_fakes + "/x-terminal-emulator", "#!/bin/sh\nexit 0\n");
        // The terminal is looked up on the test's own PATH alone, not the sandbox's stand-in.
        qunsetenv("TERMINAL");
        // No editors but the test's own: the system's data folders are left out.
        qputenv("XDG_DATA_DIRS", TestSandbox::makeFolder("system-data").toUtf8());
    }

    // The command of a case that failed before it stopped it.
    void cleanup() { TestSandbox::endStartedProcesses(); }

    // Without TMPDIR the scripts and logs go to a private folder of the user in the shared temporary
    // folder: tolvin-<uid>, made mode 0700; when that name is anything else than a folder of the user, a
    // fresh folder of its own.
    void withoutTmpdirTheScriptsGoToAPrivateFolder_data() {
        QTest::addColumn<QString>("standing"); // what stands at tolvin-<uid> before
        QTest::addColumn<bool>("taken");
        QTest::newRow("nothing") << "nothing" << true;
        // The user's own folder is taken even when open to everyone; the checks below expect its
        // mode to end at 0700.
        QTest::newRow("a folder of the user open to all") << "open folder" << true;
        QTest::newRow("a folder of another user") << "foreign folder" << false;
        QTest::newRow("a link to a folder of the user") << "link" << false;
        QTest::newRow("a file") << "file" << false;
    }

    void withoutTmpdirTheScriptsGoToAPrivateFolder() {
        QFETCH(QString, standing);
        QFETCH(bool, taken);
        const QString shared = TestSandbox::makeFolder("shared temporary");
        // The name the code tries first in the shared folder, built from the real uid.
        const QString named = shared + "/tolvin-" + QString::number(::getuid());
        const QString elsewhere = TestSandbox::makeFolder("elsewhere");
        if (standing == "open folder" || standing == "foreign folder") {
            QVERIFY(QDir().mkdir(named));
            QCOMPARE(::chmod(QFile::encodeName(named).constData(), 0777), 0);
        }
        // Handing the folder to uid 65534 works only as root; otherwise this row is skipped.
        if (standing == "foreign folder" && ::chown(QFile::encodeName(named).constData(), 65534, 65534) != 0)
            QSKIP("only root can give a folder to another user");
        if (standing == "link")
            QVERIFY(QFile::link(elsewhere, named));
        if (standing == "file")
            TestSandbox::writeFile(named, "");
        // Points the code at the sandbox's shared folder. The guard below resets it and TMPDIR
        // even when a check fails early.
        PlatformPaths::setSharedTemporaryFolder(shared);
        const QByteArray temporary = qgetenv("TMPDIR");
        qunsetenv("TMPDIR");
        const auto restore = qScopeGuard([&] {
            qputenv("TMPDIR", temporary);
            PlatformPaths::setSharedTemporaryFolder({});
        });
        RecordingLauncher launcher;
        // PATH holds only the fakes folder, so x-terminal-emulator is the emulator found.
        const ScopedVariable path("PATH", m_fakes.toUtf8());
        HeldProcess process;
        const QUuid id = QUuid::createUuid();
        // Writing the live output script is what creates the private folder.
        ProcessManager::showTerminal(id, process.pid(), "/");

        // A fresh folder's name extends the tried name with a dash and a suffix. There must be
        // none when the name was taken and exactly one otherwise.
        const QStringList made = QDir(shared).entryList({"tolvin-" + QString::number(::getuid()) + "-*"},
                                                        QDir::Dirs | QDir::Hidden);
        QCOMPARE(made.size(), taken ? 0 : 1);
        const QString folder = taken ? named : shared + '/' + made.first();
        struct stat info {};
        // lstat does not follow links, so a link left at the name would fail the S_ISDIR check.
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &info), 0);
        QVERIFY(S_ISDIR(info.st_mode));
        QCOMPARE(info.st_uid, ::getuid());
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
        const QString script = TerminalScripts::liveOutput(id, folder);
        QVERIFY(TestSandbox::readFile(script).startsWith("#!/bin/zsh\n"));
        QVERIFY(ProcessManager::logFileURL(id).startsWith(folder + "/Tolvin/logs/"));
        QCOMPARE(launcher.requests,
                 QList<Request>({Request::start(m_fakes + "/x-terminal-emulator", {"-e", script})}));
        // Nothing went through what stood there.
        QVERIFY(QDir(elsewhere).isEmpty());
        if (!taken && QFileInfo(named).isDir())
            QVERIFY(QDir(named).isEmpty());
    }

    void liveOutputScriptIsWrittenAndRunInTheTerminal() {
        RecordingLauncher launcher;
        // Held in an optional so PATH can be restored before the script runs for real and finds
        // tail and the other tools it calls.
        std::optional<ScopedVariable> path(std::in_place, "PATH", m_fakes.toUtf8());
        const QUuid id = QUuid::createUuid();
        const QString directory = TestSandbox::makeFolder("project");
        // The log need not exist for the live output script to be written.
        QVERIFY(!QFile::exists(ProcessManager::logFileURL(id)));
        auto process = std::make_unique<HeldProcess>();
        ProcessManager::showTerminal(id, process->pid(), directory);
        QVERIFY(TestSandbox::readFile(TerminalScripts::liveOutput(id)).startsWith("#!/bin/zsh\n"));
        QCOMPARE(modeOf(TerminalScripts::liveOutput(id)), 0755);
        QCOMPARE(launcher.requests,
                 QList<Request>({Request::start(m_fakes + "/x-terminal-emulator",
                                                {"-e", TerminalScripts::liveOutput(id)})}));

        // Run for real: it follows the log while the process runs, and ends once the process has ended.
        path.reset();
        QFile log(ProcessManager::logFileURL(id));
        // Unbuffered, so each write reaches the file at once and the script's tail sees it.
        QVERIFY(log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered));
        log.write("before\n");
        ScriptRun run(TerminalScripts::liveOutput(id));
        QTRY_VERIFY_WITH_TIMEOUT(run.output().contains("before\n"), 10000);
        log.write("while it runs\n");
        QTRY_VERIFY_WITH_TIMEOUT(run.output().contains("while it runs\n"), 10000);
        // The script keeps running as long as the held process lives.
        QVERIFY(run.process().state() == QProcess::Running);
        // Ending the held process is what lets the script finish with its exit message.
        process.reset();
        QVERIFY(run.process().waitForFinished(10000));
        QVERIFY(run.output().endsWith("[Tolvin] Process has exited.\x1b[0m\n"));
    }

    // A process the application found running on its port (adopted) has no log: the live output shows
    // the banner and, once the process ends, that it has exited, with nothing from tail between.
    void liveOutputOfAnAdoptedProcessShowsNoError() {
        RecordingLauncher launcher;
        const QUuid id = QUuid::createUuid();
        auto process = std::make_unique<HeldProcess>();
        ProcessManager::showTerminal(id, process->pid(), TestSandbox::makeFolder("adopted"));
        QVERIFY(!QFile::exists(ProcessManager::logFileURL(id)));
        ScriptRun run(TerminalScripts::liveOutput(id));
        QTRY_VERIFY_WITH_TIMEOUT(run.output().contains("Ctrl+C stops the process"), 10000);
        process.reset();
        QVERIFY(run.process().waitForFinished(10000));
        // The whole output is compared: banner, blank line and exit notice, with ANSI dim and
        // reset codes and nothing from tail in between.
        QCOMPARE(run.output(),
                 QByteArray("\x1b[2m[Tolvin] Showing live output \u2014 Ctrl+C stops the process\x1b[0m\n\n"
                            "\n\x1b[2m[Tolvin] Process has exited.\x1b[0m\n"));
    }

    void lastOutputOnlyWhenTheLogExists() {
        RecordingLauncher launcher;
        std::optional<ScopedVariable> path(std::in_place, "PATH", m_fakes.toUtf8());
        const QUuid id = QUuid::createUuid();
        const QString directory = TestSandbox::makeFolder("project");
        // No log yet, so no script is written and nothing is launched.
        ProcessManager::showLastOutput(id, directory);
        QVERIFY(launcher.requests.isEmpty());
        QVERIFY(!QFile::exists(TerminalScripts::lastOutput(id)));

        // An empty log is enough for the script to be written and launched.
        TestSandbox::writeFile(ProcessManager::logFileURL(id), "");
        ProcessManager::showLastOutput(id, directory);
        QVERIFY(TestSandbox::readFile(TerminalScripts::lastOutput(id)).startsWith("#!/bin/zsh\n"));
        QCOMPARE(modeOf(TerminalScripts::lastOutput(id)), 0755);
        QCOMPARE(launcher.requests,
                 QList<Request>({Request::start(m_fakes + "/x-terminal-emulator",
                                                {"-e", TerminalScripts::lastOutput(id)})}));

        // Run for real: an empty log shows "(no output)"; the closing shell reads its input.
        path.reset();
        // The closing shell runs pwd, so the output ends with the directory, which shows the shell
        // started there.
        ScriptRun run(TerminalScripts::lastOutput(id), "pwd\n");
        QVERIFY(run.process().waitForFinished(10000));
        QVERIFY(run.output().contains("(no output)"));
        const QByteArray ending = "[Tolvin] Process finished.\x1b[0m\n" + directory.toUtf8() + "\n";
        QCOMPARE(run.output().right(ending.size()), ending);
    }

    void scriptsFailingToWriteOpenNothing() {
        RecordingLauncher launcher;
        ScopedVariable path("PATH", m_fakes.toUtf8());
        const QUuid id = QUuid::createUuid();
        TestSandbox::writeFile(ProcessManager::logFileURL(id), "output");
        // A folder at each script path makes writing the script fail, and neither call may launch
        // a terminal.
        QDir().mkpath(TerminalScripts::liveOutput(id)); // a folder where the scripts should go
        QDir().mkpath(TerminalScripts::lastOutput(id));
        // endedPid gives a pid whose process has already ended.
        ProcessManager::showTerminal(id, qint32(TestSandbox::endedPid()), "/");
        ProcessManager::showLastOutput(id, "/");
        QVERIFY(launcher.requests.isEmpty());
    }

    void hostileNamesRunNothing_data() {
        // Each name holds shell quoting or substitution characters; if a script interpreted any of
        // them, the marker file would appear or the printed directory would change.
        QTest::addColumn<QString>("name");
        QTest::newRow("quote and command") << "a\"; touch ~/pwned; \"";
        QTest::newRow("backquotes") << "b`touch ~/pwned`";
        QTest::newRow("command substitution") << "c$(touch ~/pwned)";
        QTest::newRow("trailing backslash") << "d\\";
        QTest::newRow("variables and escapes") << "e $HOME ${HOME} \\$ \\\" '";
    }

    void hostileNamesRunNothing() {
        QFETCH(QString, name);
        RecordingLauncher launcher;
        // The name is both the working directory and part of the temporary folder, so of the log path.
        const QString directory = TestSandbox::makeFolder("hostile") + '/' + name;
        const QString temporary = TestSandbox::makeFolder("tmp") + '/' + name;
        QVERIFY(QDir().mkpath(directory));
        QVERIFY(QDir().mkpath(temporary));
        ScopedVariable tmpdir("TMPDIR", temporary.toUtf8());
        const QUuid id = QUuid::createUuid();
        // The log lives under TMPDIR, so its path carries the name too.
        TestSandbox::writeFile(ProcessManager::logFileURL(id), "the last output\n");
        ProcessManager::showLastOutput(id, directory);
        // No such process: the script ends at once.
        ProcessManager::showTerminal(id, qint32(TestSandbox::endedPid()), directory);

        ScriptRun last(TerminalScripts::lastOutput(id), "pwd\n");
        QVERIFY(last.process().waitForFinished(10000));
        QVERIFY(last.output().contains("the last output\n"));
        // pwd prints the directory unchanged, so the name reached the script's cd as plain text.
        QVERIFY(last.output().endsWith('\n' + directory.toUtf8() + '\n'));
        ScriptRun live(TerminalScripts::liveOutput(id));
        QVERIFY(live.process().waitForFinished(10000));
        QVERIFY(live.output().contains("[Tolvin] Process has exited."));
        // Neither the home folder nor the working directory may hold the marker file the names try
        // to create.
        QVERIFY(!QFile::exists(QDir::homePath() + "/pwned"));
        QVERIFY(!QFile::exists(directory + "/pwned"));
    }

    void ctrlCInLiveOutputStopsTheProcess() {
        RecordingLauncher launcher;
        const QUuid id = QUuid::createUuid();
        const QString directory = TestSandbox::makeFolder("project");
        // exec makes sleep take over the shell's pid, so the pid returned is the process that must
        // be stopped.
        const std::optional<qint32> pid =
            ProcessManager::runCommand("echo started; exec sleep 1000", directory, id);
        QVERIFY(pid);
        const TestSandbox::Process process = TestSandbox::identify(*pid);
        ProcessManager::showTerminal(id, *pid, directory);
        ScriptRun run(TerminalScripts::liveOutput(id));
        QTRY_VERIFY_WITH_TIMEOUT(run.output().contains("started\n"), 10000);
        QVERIFY(run.output().contains("[Tolvin] Showing live output"));

        ::kill(pid_t(run.process().processId()), SIGINT);
        QVERIFY(run.process().waitForFinished(10000));
        QCOMPARE(run.process().exitCode(), 0);
        QVERIFY(
            run.output().contains("[Tolvin] Stopping process (PID: " + QByteArray::number(*pid) + ")..."));
        QVERIFY(run.output().contains("\x1b[32m[Tolvin] Process stopped.\x1b[0m\n"));
        // The process is gone only after the script has stopped it, so the check retries.
        QTRY_VERIFY_WITH_TIMEOUT(TestSandbox::isGone(process), 10000);
    }

    void terminalEmulatorChoice_data() {
        // Each row lists the programs on PATH, $TERMINAL, the emulator expected and its arguments
        // for running a script and for opening a folder; <script> and <dir> are filled in later.
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("preferred"); // $TERMINAL
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("scriptArguments");
        QTest::addColumn<QStringList>("folderArguments");
        const QStringList all = {"xterm", "konsole", "gnome-terminal", "x-terminal-emulator", "kitty"};
        // $TERMINAL is taken first and gets its own argument forms.
        QTest::newRow("$TERMINAL first")
            << all << "kitty"
            << "kitty" << QStringList({"<script>"}) << QStringList({"--directory", "<dir>"});
        QTest::newRow("then x-terminal-emulator")
            << all << ""
            << "x-terminal-emulator" << QStringList({"-e", "<script>"}) << QStringList();
        // A $TERMINAL not found on PATH is ignored and the search goes on.
        QTest::newRow("$TERMINAL not found")
            << all << "nosuchterm"
            << "x-terminal-emulator" << QStringList({"-e", "<script>"}) << QStringList();
        // With the first three listed installed, the third is chosen, and with only the first two,
        // the second; the search order is therefore not the order of the list.
        QTest::newRow("then common ones in order")
            << QStringList({"xterm", "konsole", "gnome-terminal"}) << ""
            << "gnome-terminal" << QStringList({"--", "<script>"})
            << QStringList({"--working-directory=<dir>"});
        QTest::newRow("konsole") << QStringList({"xterm", "konsole"}) << ""
                                 << "konsole" << QStringList({"-e", "<script>"})
                                 << QStringList({"--workdir", "<dir>"});
        // No emulator at all: neither call launches anything.
        QTest::newRow("none") << QStringList() << ""
                              << "" << QStringList() << QStringList();
    }

    void terminalEmulatorChoice() {
        QFETCH(QStringList, installed);
        QFETCH(QString, preferred);
        QFETCH(QString, chosen);
        QFETCH(QStringList, scriptArguments);
        QFETCH(QStringList, folderArguments);
        const QString bin = TestSandbox::makeFolder("bin");
        for (const QString &name : installed) {
            TestSandbox::writeExecutable(bin + '/' + name, "#!/bin/sh\nexit 0\n");
        }
        ScopedVariable path("PATH", bin.toUtf8());
        ScopedVariable terminal("TERMINAL", preferred.toUtf8());
        RecordingLauncher launcher;
        const QUuid id = QUuid::createUuid();
        const QString directory = TestSandbox::makeFolder("project");
        // The script is only launched through the recorder here, never run.
        ProcessManager::showTerminal(id, 4242, directory);
        // The second request names the folder both in its arguments and as working directory.
        ProcessManager::openTerminalAt(directory);
        if (chosen.isEmpty()) {
            QVERIFY(launcher.requests.isEmpty());
            return;
        }
        scriptArguments.replaceInStrings("<script>", TerminalScripts::liveOutput(id));
        folderArguments.replaceInStrings("<dir>", directory);
        QCOMPARE(launcher.requests,
                 QList<Request>({Request::start(bin + '/' + chosen, scriptArguments),
                                 Request::start(bin + '/' + chosen, folderArguments, directory)}));
    }

    void splitsExec_data() {
        // Words follow desktop-entry Exec quoting: double quotes group words, and inside them a
        // backslash escapes ", `, $ and itself. An unclosed quote gives no result.
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "code --new-window %F" << QStringList({"code", "--new-window", "%F"})
                               << true;
        QTest::newRow("quoted with blank")
            << "\"/opt/Wind Surf/windsurf\"  %U" << QStringList({"/opt/Wind Surf/windsurf", "%U"}) << true;
        // At runtime the third word is: echo, a quote, $x, a backquote, a backslash and a quote.
        QTest::newRow("escapes in quotes")
            << "sh -c \"echo \\\"\\$x\\`\\\\\\\"\"" << QStringList({"sh", "-c", "echo \"$x`\\\""}) << true;
        QTest::newRow("empty quoted word") << "app \"\" x" << QStringList({"app", "", "x"}) << true;
        QTest::newRow("open quote") << "app \"x" << QStringList() << false;
    }

    void splitsExec() {
        QFETCH(QString, exec);
        QFETCH(QStringList, words);
        QFETCH(bool, valid);
        const std::optional<QStringList> split = DesktopEntry::splitExec(exec);
        QCOMPARE(split.has_value(), valid);
        if (valid) {
            QCOMPARE(*split, words);
        }
    }

    void openIDEStartsTheEditorsEntry_data() {
        // Each row gives the editor, the desktop file to write, its contents and the expected
        // command, with <path> standing for the project folder.
        QTest::addColumn<IDEType>("ide");
        QTest::addColumn<QString>("desktopId");
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QStringList>("command"); // empty: nothing started
        const QByteArray head = "[Desktop Entry]\nType=Application\nName=Editor\nIcon=editor-icon\n";
        QTest::newRow("vscode %F") << IDEType::VSCode << "code.desktop"
                                   << head + "Exec=/usr/share/code/code --unity-launch %F\n"
                                   << QStringList({"/usr/share/code/code", "--unity-launch", "<path>"});
        // %i becomes --icon and the Icon value, %c becomes the Name, %d is dropped, %% becomes %
        // and %U becomes the project path.
        QTest::newRow("zed %U with icon, name, percent and deprecated codes")
            << IDEType::Zed << "dev.zed.Zed.desktop" << head + "Exec=zed %i --title=%c %d 100%% %U\n"
            << QStringList({"zed", "--icon", "editor-icon", "--title=Editor", "100%", "<path>"});
        // \s in the value is a space. With no field code, the project path is added as the last
        // argument.
        QTest::newRow("no field code appends the path")
            << IDEType::Windsurf << "windsurf.desktop"
            << head + "Exec=\"/opt/Wind Surf/windsurf\"\\s--new-window\n"
            << QStringList({"/opt/Wind Surf/windsurf", "--new-window", "<path>"});
        // Only Exec in the [Desktop Entry] group counts; the action group and localized keys are
        // ignored.
        QTest::newRow("localized keys and other groups ignored")
            << IDEType::Cursor << "cursor.desktop"
            << QByteArray("[Desktop Action new]\nExec=wrong\n[Desktop Entry]\nName[de]=x\nExec=cursor %f\n")
            << QStringList({"cursor", "<path>"});
        QTest::newRow("none") << IDEType::None << "" << QByteArray() << QStringList();
        QTest::newRow("not installed") << IDEType::VSCode << "" << QByteArray() << QStringList();
        // This editor type is never looked up in desktop entries, so even a matching file launches
        // nothing.
        QTest::newRow("xcode has no entry here") << IDEType::Xcode << "Xcode.desktop" << head + "Exec=xcode\n"
                                                 << QStringList();
    }

    void openIDEStartsTheEditorsEntry() {
        QFETCH(IDEType, ide);
        QFETCH(QString, desktopId);
        QFETCH(QByteArray, entry);
        QFETCH(QStringList, command);
        const QString data = TestSandbox::makeFolder("data");
        ScopedVariable dataHome("XDG_DATA_HOME", data.toUtf8());
        if (!desktopId.isEmpty()) {
            // XDG_DATA_HOME is the sandbox folder and initTestCase left the system data folders
            // empty, so this file is the only entry found.
            TestSandbox::writeFile(data + "/applications/" + desktopId, entry);
        }
        RecordingLauncher launcher;
        const QString project = TestSandbox::makeFolder("my project");
        ProcessManager::openIDE(ide, project);
        if (command.isEmpty()) {
            QVERIFY(launcher.requests.isEmpty());
            return;
        }
        command.replaceInStrings("<path>", project);
        // The first word is the program and the rest are its arguments.
        QCOMPARE(launcher.requests, QList<Request>({Request::start(command.first(), command.mid(1))}));
    }

    void installedEditors_data() {
        QTest::addColumn<QStringList>("userEntries");   // desktop id, or id=contents
        QTest::addColumn<QStringList>("systemEntries"); // likewise, in XDG_DATA_DIRS
        QTest::addColumn<QList<IDEType>>("installed");
        // IDEType::None is always the last entry, even when nothing is installed.
        QTest::newRow("none") << QStringList() << QStringList() << QList<IDEType>({IDEType::None});
        QTest::newRow("only zed") << QStringList({"dev.zed.Zed.desktop"}) << QStringList()
                                  << QList<IDEType>({IDEType::Zed, IDEType::None});
        QTest::newRow("system folders count, order is the declared one")
            << QStringList({"windsurf.desktop"})
            << QStringList({"com.visualstudio.code.desktop", "zed.desktop"})
            << QList<IDEType>({IDEType::VSCode, IDEType::Zed, IDEType::Windsurf, IDEType::None});
        // A user entry with Hidden=true hides the system entry with the same id.
        QTest::newRow("hidden user entry hides the system one")
            << QStringList({"code.desktop=Hidden=true"}) << QStringList({"code.desktop"})
            << QList<IDEType>({IDEType::None});
        // A TryExec program that does not exist means the editor is not installed, as does an
        // empty Exec.
        QTest::newRow("missing TryExec program") << QStringList({"cursor.desktop=TryExec=/no/such/cursor"})
                                                 << QStringList() << QList<IDEType>({IDEType::None});
        QTest::newRow("an entry without Exec")
            << QStringList({"cursor.desktop=Exec="}) << QStringList() << QList<IDEType>({IDEType::None});
    }

    void installedEditors() {
        QFETCH(QStringList, userEntries);
        QFETCH(QStringList, systemEntries);
        QFETCH(QList<IDEType>, installed);
        const QString user = TestSandbox::makeFolder("user-data");
        const QString system = TestSandbox::makeFolder("system-data");
        ScopedVariable dataHome("XDG_DATA_HOME", user.toUtf8());
        // An empty folder comes first, so the system folder is found only by searching every entry
        // in XDG_DATA_DIRS.
        ScopedVariable dataDirs("XDG_DATA_DIRS", (TestSandbox::makeFolder("empty") + ':' + system).toUtf8());
        // "id=extra" is split at the first '='. For "cursor.desktop=Exec=", the id is
        // cursor.desktop and extra is "Exec=", which replaces the default Exec line; other extras
        // such as Hidden=true follow it.
        const auto write = [](const QString &folder, const QString &entry) {
            const QString id = entry.section('=', 0, 0);
            const QString extra = entry.section('=', 1);
            const QString exec = extra.startsWith("Exec=") ? QString() : "Exec=editor %F\n";
            TestSandbox::writeFile(
                folder + "/applications/" + id,
                ("[Desktop Entry]\nType=Application\nName=E\n" + exec + extra + '\n').toUtf8());
        };
        for (const QString &entry : userEntries) {
            write(user, entry);
        }
        for (const QString &entry : systemEntries) {
            write(system, entry);
        }
        QCOMPARE(installedIDETypes(), installed);
    }

    void openInBrowser() {
        RecordingLauncher launcher;
        // The port becomes a localhost URL opened through openUrl, not by starting a program.
        ProcessManager::openInBrowser(3000);
        QCOMPARE(launcher.requests, QList<Request>({Request::openUrl(QUrl("http://localhost:3000"))}));
    }
};

TOLVIN_TEST_MAIN(TestOutsideApplications)
#include "tst_OutsideApplications.moc"
