#include "FakeTunnelClients.h"
#include "RealSession.h"
#include "TestRecords.h"
#include "TestSandbox.h"

#include "Services/EnvironmentStore.h"
#include "Services/ProcessManager.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <memory>

// The program itself in a real session, sharing a running environment, ended in each way a session ends
// a program: the logout's SIGTERM, Ctrl+C's SIGINT, the closed terminal's SIGHUP, and SIGKILL (as a crash
// ends it). No tunnel client outlives it, one that ignores SIGTERM included; the environment keeps
// running.
class TestSessionEndings : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeTunnelClients> m_clients;
    TestSandbox::Process m_environment;

    // The pid the program noted after the word, 0 while it has noted none.
    static qint64 noted(const QByteArray &record, const QByteArray &word) {
        for (const QByteArray &line : record.split('\n')) {
            if (line.startsWith(word + ' '))
                return line.mid(word.size() + 1).toLongLong();
        }
        return 0;
    }

private Q_SLOTS:
    void initTestCase() {
        m_clients = std::make_unique<FakeTunnelClients>();
        EnvironmentStore store;
        DevEnvironment environment =
            TestRecords::environment(QStringLiteral("api"), std::nullopt, QStringLiteral("sleep 1000"));
        environment.workingDirectory = TestSandbox::makeFolder(QStringLiteral("api"));
        environment.port = 3000;
        store.add(environment);
    }

    void init() { m_clients->clear(); }

    // Only the environment, the test's own: the session's programs stay.
    void cleanup() {
        if (!TestSandbox::isGone(m_environment))
            ProcessManager::stopProcess(qint32(m_environment.pid));
        RealSession::screenshotIfFailed();
    }

    void noTunnelOutlivesTheProgram_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("clientIgnoresTerm");
        for (const auto &[signal, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"},
                                           std::pair{SIGHUP, "SIGHUP"}, std::pair{SIGKILL, "SIGKILL"}}) {
            QTest::addRow("%s, client ends on SIGTERM", name) << signal << false;
            QTest::addRow("%s, client ignores SIGTERM", name) << signal << true;
        }
    }

    void noTunnelOutlivesTheProgram() {
        QFETCH(int, signal);
        QFETCH(bool, clientIgnoresTerm);
        const QString terms = m_clients->file(QStringLiteral("terms"));
        m_clients->write(QStringLiteral("cloudflared"),
                         "trap 'echo term >> \"" + terms + "\"" + (clientIgnoresTerm ? "" : "; exit 0") +
                             "' TERM\necho 'INF |  https://ending-fox.trycloudflare.com  |' >&2\n"
                             "while true; do sleep 0.1; done");
        const QString record = m_clients->file(QStringLiteral("record"));

        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(TOLVIN_SHARING_APP), {record});
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY2_WITH_TIMEOUT(noted(TestSandbox::readFile(record), "client") > 0,
                                  TestSandbox::readFile(record).constData(), 60000);
        const QByteArray notes = TestSandbox::readFile(record);
        m_environment = TestSandbox::identify(noted(notes, "environment"));
        const TestSandbox::Process client = TestSandbox::identify(noted(notes, "client"));
        QVERIFY(!TestSandbox::isGone(client));

        QCOMPARE(::kill(pid_t(program.processId()), signal), 0);
        QVERIFY(program.waitForFinished(30000));
        if (signal == SIGKILL) {
            QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        } else {
            // Ended as Quit ends it: the client had SIGTERM first.
            QCOMPARE(program.exitStatus(), QProcess::NormalExit);
            QCOMPARE(program.exitCode(), 0);
            QCOMPARE(TestSandbox::readFile(terms), QByteArray("term\n"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(TestSandbox::isGone(client), 10000);
        // The environment runs on and the next start finds it.
        QVERIFY(!TestSandbox::isGone(m_environment));
        const EnvironmentStore next;
        QCOMPARE(next.environments().first().status, RunStatus::Running);
        QCOMPARE(next.environments().first().pid.value_or(0), qint32(m_environment.pid));
    }
};

TOLVIN_SESSION_TEST_MAIN(TestSessionEndings)
#include "tst_SessionEndings.moc"
