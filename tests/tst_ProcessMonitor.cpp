#include "TestSandbox.h"

#include "Platform/UserDefaults.h"
#include "Services/EnvironmentStore.h"
#include "Services/ProcessMonitor.h"
#include "Services/TunnelManager.h"

#include <QDir>
#include <QProcess>
#include <QTcpServer>

#include <memory>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A process that has run and been reaped: its id names nothing any more.
qint32 deadPid() {
    QProcess process;
    process.start("/bin/true", {});
    process.waitForFinished();
    return qint32(process.processId() > 0 ? process.processId() : 0);
}

// A free local port: one that was just listened on and closed.
quint16 freePort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

DevEnvironment environment(const QString &name, std::optional<qint64> port = std::nullopt) {
    DevEnvironment record;
    record.name = name;
    record.command = "true";
    record.workingDirectory = "/";
    record.port = port;
    return record;
}

} // namespace

class TestProcessMonitor : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<EnvironmentStore> m_store;
    std::unique_ptr<TunnelManager> m_tunnels;

    RunStatus statusOf(const DevEnvironment &record) const {
        for (const DevEnvironment &each : m_store->environments()) {
            if (each.id == record.id) {
                return each.status;
            }
        }
        return RunStatus::Stopped;
    }

    std::optional<qint32> pidOf(const DevEnvironment &record) const {
        for (const DevEnvironment &each : m_store->environments()) {
            if (each.id == record.id) {
                return each.pid;
            }
        }
        return std::nullopt;
    }

    DevEnvironment addRunning(const QString &name, qint32 pid, std::optional<qint64> port = std::nullopt) {
        const DevEnvironment record = environment(name, port);
        m_store->add(record);
        m_store->setRunning(record.id, pid);
        return record;
    }

private Q_SLOTS:
    void init() {
        QDir(QDir::homePath() + "/.tolvin").removeRecursively();
        UserDefaults::remove("runningPIDs");
        m_store = std::make_unique<EnvironmentStore>();
        m_tunnels = std::make_unique<TunnelManager>();
    }

    void cleanup() {
        m_tunnels.reset();
        m_store.reset();
    }

    void firstCheckRunsAtOnceAndStopsTheDeadWithTheirTunnel() {
        const DevEnvironment gone = addRunning("gone", deadPid());
        ProcessMonitor monitor(m_store.get(), m_tunnels.get(), {1h, 1h});
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(gone), RunStatus::Stopped, 2000);
        QVERIFY(!pidOf(gone));
        QVERIFY(m_tunnels->tunnelStates().contains(gone.id));
        QCOMPARE(m_tunnels->state(gone.id), TunnelState::idle());
    }

    void aliveProcessStaysRunningUnchanged() {
        QProcess sleeper;
        sleeper.start("/bin/sleep", {"1000"});
        QVERIFY(sleeper.waitForStarted());
        const DevEnvironment alive = addRunning("alive", qint32(sleeper.processId()), freePort());
        const QList<DevEnvironment> before = m_store->environments();
        ProcessMonitor monitor(m_store.get(), m_tunnels.get(), {1h, 1h});
        QVERIFY(monitor.checkEnvironments());
        QCOMPARE(m_store->environments(), before);
        QVERIFY(m_tunnels->tunnelStates().isEmpty());
        sleeper.kill();
        sleeper.waitForFinished();
    }

    void listenersAreAdopted() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const DevEnvironment lost = addRunning("lost", deadPid(), server.serverPort());
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::LocalHost));
        const DevEnvironment outside = environment("started outside", other.serverPort());
        m_store->add(outside);
        const DevEnvironment quiet = environment("quiet", freePort());
        m_store->add(quiet);
        ProcessMonitor monitor(m_store.get(), m_tunnels.get(), {1h, 1h});
        QVERIFY(monitor.checkEnvironments());
        QCOMPARE(statusOf(lost), RunStatus::Running);
        QCOMPARE(pidOf(lost), qint32(getpid()));
        QCOMPARE(statusOf(outside), RunStatus::Running);
        QCOMPARE(pidOf(outside), qint32(getpid()));
        QCOMPARE(statusOf(quiet), RunStatus::Stopped);
        QVERIFY(m_tunnels->tunnelStates().isEmpty()); // nobody was found dead
    }

    void nothingRunningIsNoActivity() {
        m_store->add(environment("no port"));
        m_store->add(environment("quiet", freePort()));
        ProcessMonitor monitor(m_store.get(), m_tunnels.get(), {1h, 1h});
        QVERIFY(!monitor.checkEnvironments());
        const DevEnvironment gone = addRunning("gone", deadPid());
        QVERIFY(monitor.checkEnvironments()); // found dead: still activity
        QVERIFY(!monitor.checkEnvironments());
    }

    // After a check with activity the monitor waits the active pause, otherwise the idle one: a listener
    // that appears after the first check is adopted soon only when the pause it falls in is short.
    void pauseFollowsActivity_data() {
        const std::chrono::milliseconds hour = 1h;
        QTest::addColumn<bool>("somethingRunning");
        QTest::addColumn<std::chrono::milliseconds>("active");
        QTest::addColumn<std::chrono::milliseconds>("idle");
        QTest::addColumn<bool>("adoptedSoon");
        QTest::newRow("running, short active pause") << true << 100ms << hour << true;
        QTest::newRow("running, long active pause") << true << hour << 100ms << false;
        QTest::newRow("idle, short idle pause") << false << hour << 100ms << true;
        QTest::newRow("idle, long idle pause") << false << 100ms << hour << false;
    }

    void pauseFollowsActivity() {
        QFETCH(bool, somethingRunning);
        QFETCH(std::chrono::milliseconds, active);
        QFETCH(std::chrono::milliseconds, idle);
        QFETCH(bool, adoptedSoon);
        QProcess sleeper;
        if (somethingRunning) {
            sleeper.start("/bin/sleep", {"1000"});
            QVERIFY(sleeper.waitForStarted());
            addRunning("alive", qint32(sleeper.processId()));
        }
        QTcpServer server;
        const DevEnvironment later = environment("listens later", freePort());
        m_store->add(later);
        ProcessMonitor monitor(m_store.get(), m_tunnels.get(), {active, idle});
        QTest::qWait(300); // the first check has run
        QVERIFY(server.listen(QHostAddress::LocalHost, quint16(*later.port)));
        if (adoptedSoon) {
            QTRY_COMPARE_WITH_TIMEOUT(statusOf(later), RunStatus::Running, 3000);
        } else {
            QTest::qWait(1500);
            QCOMPARE(statusOf(later), RunStatus::Stopped);
        }
        sleeper.kill();
        sleeper.waitForFinished();
    }

    void destructionStopsFurtherChecks() {
        auto monitor = std::make_unique<ProcessMonitor>(m_store.get(), m_tunnels.get(),
                                                        ProcessMonitor::Intervals{50ms, 50ms});
        QTest::qWait(200);
        monitor.reset();
        const DevEnvironment gone = addRunning("gone", deadPid());
        QTest::qWait(500);
        QCOMPARE(statusOf(gone), RunStatus::Running);
    }

    void goneStoreOrTunnelManagerIsNoProblem() {
        const DevEnvironment gone = addRunning("gone", deadPid());
        ProcessMonitor monitor(m_store.get(), m_tunnels.get(), {50ms, 50ms});
        m_tunnels.reset();
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(gone), RunStatus::Stopped, 2000);
        m_store.reset();
        QVERIFY(!monitor.checkEnvironments());
        QTest::qWait(200); // the timer keeps running on nothing
    }
};

TOLVIN_TEST_MAIN(TestProcessMonitor)
#include "tst_ProcessMonitor.moc"
