/*
 * Tests how the user's login shell is chosen and that programs the application starts behave as
 * that shell would. choosesTheUsersOwnShell feeds pairs of a password-database entry and $SHELL to
 * SystemPrograms::chooseLoginShell. bashUsersProfileReachesCommandsAndClients pins bash and checks
 * that the PATH set in ~/.profile reaches four places: a command run by ProcessManager, the tunnel
 * client look-up, TunnelManager's provider list and the last-output terminal script.
 * childrenHaveNoTerminal starts a probe script in four ways and reads back its session, its
 * controlling terminal and its standard input. Tests that change the shell or write into the home
 * folder undo it with scope guards, which restore /bin/zsh and remove the files.
 */
#include "RecordingLauncher.h"
#include "TerminalScripts.h"
#include "TestSandbox.h"

#include "Platform/ChildProcess.h"
#include "Platform/PipedChild.h"
#include "Platform/SystemPrograms.h"
#include "Services/ProcessManager.h"
#include "Services/TunnelClient.h"
#include "Services/TunnelManager.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>

class TestLoginShell : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the database entry, $SHELL and the expected path. The database entry wins
    // when it is usable. $SHELL is taken when the entry is missing, relative, not executable or a
    // folder.
    void choosesTheUsersOwnShell_data() {
        QTest::addColumn<QString>("passwordShell");
        QTest::addColumn<QString>("environmentShell");
        QTest::addColumn<QString>("chosen");
        // Script contents written with writeFile rather than writeExecutable, so this row checks
        // that a file without the execute bit is passed over even though it looks like a shell
        // script.
        const QString plainFile = TestSandbox::makeFolder("shells") + "/not-executable";
        TestSandbox::writeFile(plainFile, "#!/bin/sh\n");
        QTest::newRow("password database first") << "/bin/bash"
                                                 << "/bin/sh"
                                                 << "/bin/bash";
        QTest::newRow("missing: $SHELL") << "/no/such/shell"
                                         << "/bin/bash"
                                         << "/bin/bash";
        QTest::newRow("relative: $SHELL") << "bash"
                                          << "/bin/bash"
                                          << "/bin/bash";
        QTest::newRow("not executable: $SHELL") << plainFile << "/bin/bash"
                                                << "/bin/bash";
        QTest::newRow("a folder: $SHELL") << "/bin"
                                          << "/bin/bash"
                                          << "/bin/bash";
        // An empty database entry and a relative $SHELL leave no usable choice, so the fixed
        // /bin/zsh comes back.
        QTest::newRow("neither: zsh") << ""
                                      << "sh"
                                      << "/bin/zsh";
    }

    void choosesTheUsersOwnShell() {
        QFETCH(QString, passwordShell);
        QFETCH(QString, environmentShell);
        QFETCH(QString, chosen);
        QCOMPARE(SystemPrograms::chooseLoginShell(passwordShell, environmentShell), chosen);
    }

    // A bash user's search path is set in ~/.profile, which zsh never reads: commands, the tunnel
    // clients and the terminal's last shell all go through the user's shell. The profile sets the whole
    // path, in place of the system's (/etc/profile), where the machine may have a tunnel client of its own.
    void bashUsersProfileReachesCommandsAndClients() {
        // The guard on the next line restores /bin/zsh even when a check returns early, so later
        // tests never inherit bash.
        SystemPrograms::setLoginShell("/bin/bash");
        const auto pinZshAgain = qScopeGuard([] { SystemPrograms::setLoginShell("/bin/zsh"); });
        const QString fakes = TestSandbox::makeFolder("profile bin");
        // Both names exist only in the fakes folder, so finding either one proves the profile's
        // PATH was read.
        for (const QString name : {"mytool", "tmole"}) {
            TestSandbox::writeExecutable(fakes + '/' + name, "#!/bin/sh\necho from profile\n");
        }
        // The profile puts the fakes folder ahead of the test's PATH. The guard below deletes it
        // afterwards, so no later shell reads it.
        TestSandbox::writeFile(
            QDir::homePath() + "/.profile",
            ("PATH=\"" + fakes + ':' + qEnvironmentVariable("PATH") + "\"\nexport PATH\n").toUtf8());
        const auto removeProfile = qScopeGuard([] { QFile::remove(QDir::homePath() + "/.profile"); });

        const QUuid id = QUuid::createUuid();
        // The command must finish before its log is read. The log must then hold only the fake's
        // line, not a "command not found" message.
        const std::optional<qint32> pid = ProcessManager::runCommand("mytool", "/", id);
        QVERIFY(pid);
        const TestSandbox::Process shell = TestSandbox::identify(*pid);
        QTRY_VERIFY_WITH_TIMEOUT(TestSandbox::isGone(shell), 20000);
        QCOMPARE(TestSandbox::readFile(ProcessManager::logFileURL(id)), QByteArray("from profile\n"));

        QObject context;
        // The outer optional stays empty until the callback runs. The inner one carries the
        // callback's answer, which may itself be "no path".
        std::optional<std::optional<QString>> found;
        TunnelClient::resolveExecutablePath("tmole", &context,
                                            [&](std::optional<QString> path) { found = path; });
        QTRY_VERIFY_WITH_TIMEOUT(found.has_value(), 20000);
        QCOMPARE(*found, fakes + "/tmole");

        // The spy waits for the first publication of installed providers. The list must then hold
        // only the provider found through the fake client.
        TunnelManager manager;
        QSignalSpy published(&manager, &TunnelManager::installedProvidersChanged);
        QVERIFY(published.wait(20000));
        QCOMPARE(manager.installedProviders(), QList<TunnelProvider>{TunnelProvider::Tunnelmole});

        RecordingLauncher launcher;
        // The script must end by exec'ing /bin/bash, so the shell left open in the terminal is the
        // user's. The one request goes to the program named by $TERMINAL with -e and the script.
        ProcessManager::showLastOutput(id, "/");
        const QString script = TerminalScripts::lastOutput(id);
        QVERIFY(TestSandbox::readFile(script).endsWith("\nexec /bin/bash"));
        QCOMPARE(launcher.requests, QList<RecordingLauncher::Request>({RecordingLauncher::Request::start(
                                        qEnvironmentVariable("TERMINAL"), {QStringLiteral("-e"), script})}));
    }

    // Whatever starts it, a child runs in a session of its own without a controlling terminal and reads
    // /dev/null: it can neither take the terminal the application was started from nor read its keys.
    // The interactive shell of the tunnel clients' look-up still reads the user's .zshrc.
    void childrenHaveNoTerminal_data() {
        // Each row names one way of starting a child; childrenHaveNoTerminal dispatches on that
        // text.
        QTest::addColumn<QString>("start");
        QTest::newRow("command") << "command";
        QTest::newRow("program with output") << "program with output";
        QTest::newRow("tunnel client") << "tunnel client";
        QTest::newRow("look-up's interactive shell") << "look-up";
    }

    void childrenHaveNoTerminal() {
        QFETCH(QString, start);
        const QString folder = TestSandbox::makeFolder("probe");
        const QString seen = folder + "/seen";
        const QString probe = folder + "/probe";
        // Fields 4 and 5 after the name in /proc/PID/stat: the session and the controlling terminal.
        TestSandbox::writeExecutable(probe, ("#!/bin/sh\nset -- $(sed 's/.*) //' /proc/$$/stat)\n"
                                             "echo \"$4 $5 $(readlink /proc/$$/fd/0)\" > '" +
                                             seen + "'\n")
                                                .toUtf8());

        // Set only where the starting call returns a pid. Only then can the session id be compared
        // with a known process.
        std::optional<qint32> leader;
        PipedChild client;
        QObject context;
        bool answered = false;
        // Removing an absent file does nothing, so the guard can run for every row although only
        // the look-up row writes .zshrc.
        const auto removeRc = qScopeGuard([] { QFile::remove(QDir::homePath() + "/.zshrc"); });
        if (start == "command") {
            leader = ProcessManager::runCommand(probe, "/", QUuid::createUuid());
            QVERIFY(leader);
        } else if (start == "program with output") {
            QVERIFY(ChildProcess::run(probe, {}));
        } else if (start == "tunnel client") {
            QVERIFY(client.start(probe, {}));
            leader = qint32(client.pid());
        } else {
            // The interactive shell of the look-up sources .zshrc, so the probe runs as that
            // shell's child and reports its session.
            TestSandbox::writeFile(QDir::homePath() + "/.zshrc", probe.toUtf8() + '\n');
            TunnelClient::resolveExecutablePath("tmole", &context,
                                                [&](std::optional<QString>) { answered = true; });
            QTRY_VERIFY_WITH_TIMEOUT(answered, 20000);
        }
        // Waiting for the trailing newline keeps a half-written line from being parsed.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(seen) && TestSandbox::readFile(seen).endsWith('\n'), 20000);

        const QList<QByteArray> fields = TestSandbox::readFile(seen).trimmed().split(' ');
        QCOMPARE(fields.size(), 3);
        const qint64 session = fields.at(0).toLongLong();
        // getsid(0) is the test's own session. A different value shows the child was moved into a
        // new session.
        QVERIFY(session != getsid(0));
        if (leader) {
            // A child started directly must lead its session, so the session id equals the pid the
            // call returned.
            QCOMPARE(session, qint64(*leader));
        }
        // A tty_nr field of 0 in /proc/PID/stat means the process has no controlling terminal.
        QCOMPARE(fields.at(1), QByteArray("0"));
        QCOMPARE(fields.at(2), QByteArray("/dev/null"));
    }
};

TOLVIN_TEST_MAIN(TestLoginShell)
#include "tst_LoginShell.moc"
