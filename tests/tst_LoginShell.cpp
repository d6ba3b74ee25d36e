#include "RecordingLauncher.h"
#include "TestSandbox.h"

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
    void choosesTheUsersOwnShell_data() {
        QTest::addColumn<QString>("passwordShell");
        QTest::addColumn<QString>("environmentShell");
        QTest::addColumn<QString>("chosen");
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
    // clients and the terminal's last shell all go through the user's shell.
    void bashUsersProfileReachesCommandsAndClients() {
        SystemPrograms::setLoginShell("/bin/bash");
        const auto pinZshAgain = qScopeGuard([] { SystemPrograms::setLoginShell("/bin/zsh"); });
        const QString fakes = TestSandbox::makeFolder("profile bin");
        for (const QString name : {"mytool", "tmole"}) {
            TestSandbox::writeFile(fakes + '/' + name, "#!/bin/sh\necho from profile\n");
            QVERIFY(QFile::setPermissions(fakes + '/' + name, QFile::ReadOwner | QFile::ExeOwner));
        }
        TestSandbox::writeFile(QDir::homePath() + "/.profile",
                               ("PATH=\"" + fakes + ":$PATH\"\nexport PATH\n").toUtf8());
        const auto removeProfile = qScopeGuard([] { QFile::remove(QDir::homePath() + "/.profile"); });

        const QUuid id = QUuid::createUuid();
        const std::optional<qint32> pid = ProcessManager::runCommand("mytool", "/", id);
        QVERIFY(pid);
        const TestSandbox::Process shell = TestSandbox::identify(*pid);
        QTRY_VERIFY_WITH_TIMEOUT(TestSandbox::isGone(shell), 20000);
        QCOMPARE(TestSandbox::readFile(ProcessManager::logFileURL(id)), QByteArray("from profile\n"));

        QObject context;
        std::optional<std::optional<QString>> found;
        TunnelClient::resolveExecutablePath("tmole", &context,
                                            [&](std::optional<QString> path) { found = path; });
        QTRY_VERIFY_WITH_TIMEOUT(found.has_value(), 20000);
        QCOMPARE(*found, fakes + "/tmole");

        TunnelManager manager;
        QSignalSpy published(&manager, &TunnelManager::installedProvidersChanged);
        QVERIFY(published.wait(20000));
        QCOMPARE(manager.installedProviders(), QList<TunnelProvider>{TunnelProvider::Tunnelmole});

        RecordingLauncher launcher;
        ProcessManager::showLastOutput(id, "/");
        const QString script = qEnvironmentVariable("TMPDIR") + "/tolvin_output_" +
                               id.toString(QUuid::WithoutBraces).toUpper() + ".sh";
        QVERIFY(TestSandbox::readFile(script).endsWith("\nexec /bin/bash"));
        QCOMPARE(launcher.requests, QList<RecordingLauncher::Request>({RecordingLauncher::Request::start(
                                        qEnvironmentVariable("TERMINAL"), {QStringLiteral("-e"), script})}));
    }
};

TOLVIN_TEST_MAIN(TestLoginShell)
#include "tst_LoginShell.moc"
