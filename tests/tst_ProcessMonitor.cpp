/*
 * Tests ProcessMonitor against a real EnvironmentStore and TunnelManager, which init builds fresh
 * for each test and cleanup drops. A test sets environments up as running with a live or ended
 * process id, and holds or opens ports. It then either builds the monitor, whose first check
 * starts on its own, or calls checkEnvironments and waits for checkFinished, whose one argument
 * says whether the check saw activity. Results are read back through the store's list of
 * environments and the tunnel manager's states. Some tests replace the listener look-up with
 * setLookup to control when and what it answers.
 */
#include "TestRecords.h"
#include "TestSandbox.h"

#include "Platform/UserDefaults.h"
#include "Services/EnvironmentStore.h"
#include "Services/ProcessMonitor.h"
#include "Services/TunnelManager.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QThreadPool>
#include <QTimer>

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The id of a process that has ended: above the largest id, it never names a process.
qint32 deadPid() {
    // Narrowed to qint32, the pid type that addRunning and the store take.
    return qint32(TestSandbox::endedPid());
}

// A port of the test's own on which nothing listens until it does: bound on every address, so that no
// other program of the machine can listen on it meanwhile.
class HeldPort {
public:
    // Each HeldPort owns one socket, so copying is deleted below to keep the destructor from
    // closing it twice.
    HeldPort()
        : m_socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        // Zeroed, so sin_port is 0 and bind lets the kernel choose a free port, which getsockname
        // then reads back.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        socklen_t size = sizeof address;
        // Any failure ends the whole test run, because the tests below cannot work without a known
        // port.
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            qFatal("HeldPort: cannot bind a port");
        // The port arrives in network byte order.
        m_port = ntohs(address.sin_port);
    }
    // Until listen is called the port is bound but accepts nothing, so a look-up finds no listener
    // on it.
    ~HeldPort() { ::close(m_socket); }
    HeldPort(const HeldPort &) = delete;
    HeldPort &operator=(const HeldPort &) = delete;

    quint16 port() const { return m_port; }
    // After this call the port has a listener the monitor can find; a backlog of 1 is enough since
    // nothing connects.
    bool listen() { return ::listen(m_socket, 1) == 0; }

private:
    int m_socket = -1;
    quint16 m_port = 0;
};

// Builds the shared test record for name with the given port, which is left unset by default.
DevEnvironment environment(const QString &name, std::optional<qint64> port = std::nullopt) {
    DevEnvironment record = TestRecords::environment(name);
    record.port = port;
    return record;
}

// Runs one check to its end: whether it saw activity, or nothing when it did not end.
std::optional<bool> checkOnce(ProcessMonitor &monitor) {
    // The spy exists before the call, so a check that finishes inside checkEnvironments is still
    // recorded.
    QSignalSpy finished(&monitor, &ProcessMonitor::checkFinished);
    monitor.checkEnvironments();
    // Without the isEmpty test, a signal already emitted would be missed and wait would need a
    // second one.
    if (finished.isEmpty() && !finished.wait(20000)) {
        return std::nullopt;
    }
    // The first argument of the first emission is the activity flag.
    return finished.first().first().toBool();
}

// A stand-in for lsof that records its start, then hangs until the release file appears (or 30 seconds
// have passed, so that a caller that waits for it fails rather than hangs); on SIGTERM it records that.
QString hangingLister(const QString &folder) {
    const QString program = folder + "/lsof";
    // Double quotes keep a folder path with spaces as one word in the shell.
    const QByteArray quoted = '"' + QFile::encodeName(folder) + '"';
    // Exit status 143 is 128 plus SIGTERM's 15; the loop polls every 0.05 s at most 600 times, 600
    // × 0.05 s = 30 s.
    TestSandbox::writeExecutable(program, "#!/bin/sh\ntrap 'touch " + quoted +
                                              "/terminated; exit 143' TERM\n"
                                              "touch " +
                                              quoted +
                                              "/started\n"
                                              "n=0; while [ ! -e " +
                                              quoted +
                                              "/release ] && [ $n -lt 600 ]; do\n"
                                              "    sleep 0.05; n=$((n + 1))\ndone\n");
    return program;
}

} // namespace

// Every slot gets a fresh store and tunnel manager from init; the helpers below read state back
// through the store by id.
class TestProcessMonitor : public QObject {
    Q_OBJECT

private:
    // Held in unique_ptr so that a test can destroy them while a monitor still holds their raw
    // pointers.
    std::unique_ptr<EnvironmentStore> m_store;
    std::unique_ptr<TunnelManager> m_tunnels;

    // A record that the store no longer has reads as Stopped.
    RunStatus statusOf(const DevEnvironment &record) const {
        for (const DevEnvironment &each : m_store->environments()) {
            if (each.id == record.id) {
                return each.status;
            }
        }
        return RunStatus::Stopped;
    }

    // Returns nothing both for a record the store lacks and for one without a pid.
    std::optional<qint32> pidOf(const DevEnvironment &record) const {
        for (const DevEnvironment &each : m_store->environments()) {
            if (each.id == record.id) {
                return each.pid;
            }
        }
        return std::nullopt;
    }

    // The returned copy keeps the values from before setRunning, so callers use it only for its id
    // and name.
    DevEnvironment addRunning(const QString &name, qint32 pid, std::optional<qint64> port = std::nullopt) {
        const DevEnvironment record = environment(name, port);
        m_store->add(record);
        m_store->setRunning(record.id, pid);
        return record;
    }

private Q_SLOTS:
    // Clears the saved folder and the runningPIDs default before building the store, so no earlier
    // test's records or pids are loaded.
    void init() {
        QDir(QDir::homePath() + "/.tolvin").removeRecursively();
        UserDefaults::remove("runningPIDs");
        m_store = std::make_unique<EnvironmentStore>();
        m_tunnels = std::make_unique<TunnelManager>();
    }

    // Destroys in the reverse order of creation.
    void cleanup() {
        m_tunnels.reset();
        m_store.reset();
    }

    void firstCheckRunsAtOnceAndStopsTheDeadWithTheirTunnel() {
        const DevEnvironment gone = addRunning("gone", deadPid());
        // Hour-long pauses leave only the first check inside the test; its dead pid must stop the
        // record, clear its pid and give its tunnel an idle state.
        ProcessMonitor monitor(m_store.get(), m_tunnels.get(), {1h, 1h});
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(gone), RunStatus::Stopped, 20000);
        QVERIFY(!pidOf(gone));
        QVERIFY(m_tunnels->tunnelStates().contains(gone.id));
        QCOMPARE(m_tunnels->state(gone.id), TunnelState::idle());
    }

    void aliveProcessStaysRunningUnchanged() {
        QProcess sleeper;
        sleeper.start("/bin/sleep", {"1000"});
        QVERIFY(sleeper.waitForStarted());
        // A bound port without a listener, so the check finds no listener and has nothing to
        // adopt.
        const HeldPort quiet;
        const DevEnvironment alive = addRunning("alive", qint32(sleeper.processId()), quiet.port());
        const QList<DevEnvironment> before = m_store->environments();
        ProcessMonitor monitor(m_store.get(), m_tunnels.get(), {1h, 1h});
        QCOMPARE(checkOnce(monitor), true);
        // The whole list must be equal, so neither status, pid nor port may change for a live
        // process.
        QCOMPARE(m_store->environments(), before);
        QVERIFY(m_tunnels->tunnelStates().isEmpty());
        sleeper.kill();
        sleeper.waitForFinished();
    }

    void listenersAreAdopted() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // A running record with a dead pid whose port has a listener is kept running under this
        // process's pid, since this process owns the QTcpServer.
        const DevEnvironment lost = addRunning("lost", deadPid(), server.serverPort());
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::LocalHost));
        const DevEnvironment outside = environment("started outside", other.serverPort());
        m_store->add(outside);
        // Bound but not listening, so this record must stay stopped.
        const HeldPort nobodyListens;
        const DevEnvironment quiet = environment("quiet", nobodyListens.port());
        m_store->add(quiet);
        ProcessMonitor monitor(m_store.get(), m_tunnels.get(), {1h, 1h});
        QCOMPARE(checkOnce(monitor), true);
        QCOMPARE(statusOf(lost), RunStatus::Running);
        QCOMPARE(pidOf(lost), qint32(getpid()));
        QCOMPARE(statusOf(outside), RunStatus::Running);
        QCOMPARE(pidOf(outside), qint32(getpid()));
        QCOMPARE(statusOf(quiet), RunStatus::Stopped);
        QVERIFY(m_tunnels->tunnelStates().isEmpty()); // nobody was found dead
    }

    void nothingRunningIsNoActivity() {
        m_store->add(environment("no port"));
        const HeldPort quiet;
        m_store->add(environment("quiet", quiet.port()));
        ProcessMonitor monitor(m_store.get(), m_tunnels.get(), {1h, 1h});
        // A record without a port and one whose port has no listener give no activity.
        QCOMPARE(checkOnce(monitor), false);
        const DevEnvironment gone = addRunning("gone", deadPid());
        // The next check finds the gone record already stopped, so it reports no activity again.
        QCOMPARE(checkOnce(monitor), true); // found dead: still activity
        QCOMPARE(checkOnce(monitor), false);
    }

    // After a check with activity the monitor waits the active pause, otherwise the idle one: a listener
    // that appears after the first check is adopted soon only when the pause it falls in is short.
    void pauseFollowsActivity_data() {
        // In each row the pause that follows the first check is 100 ms exactly when adoptedSoon is
        // true; the other pause is never used.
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

    // For example, the second row has a live process, so the first check reports activity and the
    // one-hour active pause follows; no second check runs within 1.5 s.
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
        HeldPort port;
        const DevEnvironment later = environment("listens later", port.port());
        m_store->add(later);
        ProcessMonitor monitor(m_store.get(), m_tunnels.get(), {active, idle});
        QSignalSpy checks(&monitor, &ProcessMonitor::checkFinished);
        // The first check starts when the monitor is built, without being asked.
        QVERIFY(checks.wait(20000)); // the first check has run
        QCOMPARE(checks.first().first().toBool(), somethingRunning);
        // The listener appears only after the first check, so only a later check can adopt it.
        QVERIFY(port.listen());
        if (adoptedSoon) {
            QTRY_COMPARE_WITH_TIMEOUT(statusOf(later), RunStatus::Running, 20000);
        } else {
            QTest::qWait(1500); // many a short pause, none of the long one
            QCOMPARE(checks.size(), 1);
            QCOMPARE(statusOf(later), RunStatus::Stopped);
        }
        sleeper.kill();
        sleeper.waitForFinished();
    }

    void destructionStopsFurtherChecks() {
        auto monitor = std::make_unique<ProcessMonitor>(m_store.get(), m_tunnels.get(),
                                                        ProcessMonitor::Intervals{50ms, 50ms});
        QSignalSpy checks(monitor.get(), &ProcessMonitor::checkFinished);
        QVERIFY(checks.wait(20000));
        // The gone record is added only after destruction, so any check that stops it must come
        // from the destroyed monitor.
        monitor.reset();
        const DevEnvironment gone = addRunning("gone", deadPid());
        // What a check left running would do: its look-up ends, and the event loop comes round to a
        // timer of the monitor's interval again and again.
        QThreadPool::globalInstance()->waitForDone();
        // Four ticks of a 50 ms timer keep the event loop turning for at least 200 ms, four of the
        // monitor's intervals.
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
        tick.start(50ms);
        QTRY_VERIFY(ticks >= 4);
        // Still running proves that no check ran after the reset.
        QCOMPARE(statusOf(gone), RunStatus::Running);
    }

    void goneStoreOrTunnelManagerIsNoProblem() {
        const DevEnvironment gone = addRunning("gone", deadPid());
        ProcessMonitor monitor(m_store.get(), m_tunnels.get(), {50ms, 50ms});
        // The monitor keeps its raw pointers, so its checks must run on after the tunnel manager
        // is gone and still stop the dead record.
        m_tunnels.reset();
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(gone), RunStatus::Stopped, 20000);
        m_store.reset();
        // With the store gone too, a check still finishes and reports no activity.
        QCOMPARE(checkOnce(monitor), false);
    }

    // The GUI thread does not wait for the lister: the check returns while it runs, the environment
    // keeps its state until the answer is in, and a lister that never answers is ended at the bound and
    // counts as no listener.
    void hangingListerLeavesTheGuiThreadFree_data() {
        QTest::addColumn<bool>("released");
        QTest::newRow("answers once released") << true;
        QTest::newRow("ended at the bound") << false;
    }

    void hangingListerLeavesTheGuiThreadFree() {
        QFETCH(bool, released);
        const QString folder = TestSandbox::makeFolder("lister");
        const QString lister = hangingLister(folder);
        const HeldPort quiet;
        const DevEnvironment lost = addRunning("lost", deadPid(), quiet.port());
        ProcessMonitor monitor(m_store.get(), m_tunnels.get(), {1h, 1h});
        // When released, the one-hour bound means the lister only ends through the release file;
        // otherwise the 1 s bound ends it.
        const auto bound = released ? std::chrono::milliseconds(1h) : std::chrono::milliseconds(1s);
        // The replacement calls the hanging script in place of lsof, with the row's bound.
        monitor.setLookup([lister, bound](const QList<qint64> &ports) {
            return ListenerLookup::askLister(ports, lister, bound);
        });
        QSignalSpy finished(&monitor, &ProcessMonitor::checkFinished);
        monitor.checkEnvironments();
        // Once started exists, the lister is running, so the checks below fall in the middle of
        // the look-up.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder + "/started"), 20000);
        if (released) {
            // The record keeps its old state and no checkFinished has come while the answer is
            // pending.
            QCOMPARE(statusOf(lost), RunStatus::Running);
            QVERIFY(finished.isEmpty());
            TestSandbox::writeFile(folder + "/release", "");
        }
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        QCOMPARE(finished.first().first().toBool(), true);
        // Both ways end with the record stopped: the released script names no listener, and a
        // lister ended at the bound counts as none.
        QCOMPARE(statusOf(lost), RunStatus::Stopped);
        QCOMPARE(m_tunnels->state(lost.id), TunnelState::idle());
        // The terminated file appears only when the bound ended the script with SIGTERM.
        QCOMPARE(QFile::exists(folder + "/terminated"), !released);
    }

    // The answer is applied only to environments still as they were when the check began.
    void changesDuringTheLookUpWin_data() {
        // listening sets whether the look-up names a listener; change names what the store sees
        // between the check's start and its answer.
        QTest::addColumn<bool>("wasRunning");
        QTest::addColumn<bool>("listening");
        QTest::addColumn<QString>("change");
        QTest::newRow("stopped, then started by the user") << false << true << "start";
        QTest::newRow("stopped, then given another port") << false << true << "port";
        QTest::newRow("lost, then started again by the user") << true << false << "start";
        QTest::newRow("lost, then stopped by the user") << true << true << "stop";
    }

    void changesDuringTheLookUpWin() {
        QFETCH(bool, wasRunning);
        QFETCH(bool, listening);
        QFETCH(QString, change);
        QProcess sleeper;
        sleeper.start("/bin/sleep", {"1000"});
        QVERIFY(sleeper.waitForStarted());
        const HeldPort held;
        const HeldPort another;
        const qint64 port = held.port();
        // addRunning already adds the record, so only the stopped one is added below.
        const DevEnvironment record =
            wasRunning ? addRunning("lost", deadPid(), port) : environment("stopped", port);
        if (!wasRunning) {
            m_store->add(record);
        }
        ProcessMonitor monitor(m_store.get(), m_tunnels.get(), {1h, 1h});
        // Answers every asked port with this process's pid when listening, and with no listeners
        // otherwise.
        monitor.setLookup([listening](const QList<qint64> &ports) {
            ListenerLookup::Listeners listeners;
            for (const qint64 each : ports) {
                if (listening) {
                    listeners.insert(each, qint32(getpid()));
                }
            }
            return listeners;
        });
        QSignalSpy finished(&monitor, &ProcessMonitor::checkFinished);
        monitor.checkEnvironments(); // the answer comes back through the event loop, after the change
        // The record made above is the store's only environment.
        DevEnvironment changed = m_store->environments().first();
        if (change == "start") {
            // A start by the user gives the record the live sleeper's pid.
            m_store->setRunning(record.id, qint32(sleeper.processId()));
        } else if (change == "stop") {
            m_store->setStopped(record.id);
        } else {
            // Moving to another held port makes the answer for the old port out of date.
            changed.port = another.port();
            m_store->update(changed);
        }
        QVERIFY(finished.wait(20000));
        // The user's start wins both over adopting this process's pid and over stopping a record
        // found dead.
        if (change == "start") {
            QCOMPARE(statusOf(record), RunStatus::Running);
            QCOMPARE(pidOf(record), qint32(sleeper.processId()));
        } else {
            // Stopped here means the old answer neither adopted the record under its new port nor
            // started again the one the user stopped.
            QCOMPARE(statusOf(record), RunStatus::Stopped);
        }
        // No record was stopped as dead, so no tunnel state was made.
        QVERIFY(m_tunnels->tunnelStates().isEmpty());
        sleeper.kill();
        sleeper.waitForFinished();
    }
};

TOLVIN_TEST_MAIN(TestProcessMonitor)
#include "tst_ProcessMonitor.moc"
