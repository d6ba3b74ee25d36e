/*
 * Tests PortScanner: how it runs lsof and handles its output and time-out, what a scan of real
 * listener processes reports, how system processes are filtered, the stored filter setting, and
 * how kills behave. initTestCase starts listener processes with chosen names, sockets and
 * arguments, whose entries are then found by pid. Some tests put a generated lsof script in place
 * through TestSandbox and SystemPrograms::setLsof, and replace the time-out timer through
 * ChildProcess::setTimeOutStarter; scope guards put both back. Kill tests use a SignalRecorder as
 * the signal sender, so the listeners are still there for later tests, except in the last test,
 * which kills for real.
 */
#include "ListenerProcess.h"
#include "PortScans.h"
#include "SignalRecorder.h"
#include "TestSandbox.h"

#include "Platform/ChildProcess.h"
#include "Platform/SystemPrograms.h"
#include "Platform/UserDefaults.h"
#include "Services/PortScanner.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <csignal>
#include <pwd.h>
#include <thread>
#include <unistd.h>

namespace {

// Takes a copy and sorts it, to state the port order a scan must give.
QList<qint64> sorted(QList<qint64> numbers) {
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

} // namespace

class TestPortScanner : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ListenerProcess> m_node;   // a process name with a blank, long non-UTF-8 arguments
    std::unique_ptr<ListenerProcess> m_plain;  // wildcard addresses
    std::unique_ptr<ListenerProcess> m_system; // classifies as a system process
    std::unique_ptr<ListenerProcess> m_nobody; // another user, when the tests run as root
    // The command line a scan should report for node. Invalid bytes become U+FFFD, only the first
    // 64 arguments are kept (program path, three socket arguments, four filler and a0..a55), and
    // the empty argument adds no extra blank.
    QString m_nodeCommand;

private Q_SLOTS:
    void initTestCase() {
        const QByteArray nodePath = portListenerNamed("node srv");
        // A separator, two invalid UTF-8 bytes, an empty argument and one 5000-byte argument.
        QList<QByteArray> filler{"--", "\xff\xfe", "", QByteArray(5000, 'x')};
        m_nodeCommand = QString::fromLocal8Bit(nodePath) + " 46:127.0.0.1,::1 4:127.0.0.1 6:::1 -- " +
                        QString::fromUtf8("\uFFFD\uFFFD ") + QString(5000, 'x');
        // 100 more arguments are passed, but the expected command keeps only the first 56 of them.
        for (int index = 0; index < 100; ++index) {
            filler.append("a" + QByteArray::number(index));
            if (index < 56) { // 64 arguments in all, one of them empty
                m_nodeCommand += " a" + QString::number(index);
            }
        }
        m_node = ListenerProcess::start(
            nodePath, QList<QByteArray>{"46:127.0.0.1,::1", "4:127.0.0.1", "6:::1"} + filler);
        m_plain = ListenerProcess::start(portListenerPath(), {"4:0.0.0.0", "6:::"});
        m_system = ListenerProcess::start(portListenerNamed("kernel-agent"), {"4:127.0.0.1"});
        QVERIFY(m_node && m_plain && m_system);
        QCOMPARE(m_node->ports().size(), 3);
        // Only root can start a listener as another user.
        if (geteuid() == 0) {
            m_nobody = ListenerProcess::start(portListenerPath(), {"--user", "nobody", "4:127.0.0.1"});
            QVERIFY(m_nobody);
        }
    }

    void runsLister_data() {
        QTest::addColumn<QByteArray>("script"); // empty: no program at that path
        QTest::addColumn<QString>("output");
        // The script prints its arguments joined with |, so the expected output shows exactly what
        // runLsof passes; the "noise" written to stderr does not appear.
        QTest::newRow("exact arguments, errors discarded")
            << QByteArray("echo noise >&2; IFS='|'; printf 'COMMAND PID\\n%s\\n' \"$*\"")
            << "COMMAND PID\n-iTCP|-sTCP:LISTEN|-P|-n|+c|0\n";
        // Output that is not valid UTF-8 gives an empty string, not a partly decoded one.
        QTest::newRow("not UTF-8") << QByteArray("printf 'COMMAND\\nn\\377 1\\n'") << QString();
        // A failing program with no output gives an empty string.
        QTest::newRow("fails, no output") << QByteArray("exit 1") << QString();
        // No file is written, so the program cannot start; this also gives an empty string.
        QTest::newRow("cannot start") << QByteArray() << QString();
    }

    void runsLister() {
        QFETCH(QByteArray, script);
        QFETCH(QString, output);
        const QString program = TestSandbox::makeFolder("lister") + "/lsof";
        if (!script.isEmpty()) {
            TestSandbox::writeExecutable(program, "#!/bin/sh\n" + script + "\n");
        }
        QCOMPARE(PortScanner::runLsof(program), output);
    }

    void terminatesListerAfterItsTimeOut() {
        // The default time-out is checked here, while this test uses a shorter one.
        QCOMPARE(PortScanner::lsofTimeout, std::chrono::milliseconds(10'000));
        const QString folder = TestSandbox::makeFolder("lister");
        const QString program = folder + "/lsof";
        // The TERM trap writes a marker file, which shows the lister got SIGTERM rather than
        // SIGKILL.
        TestSandbox::writeExecutable(program, "#!/bin/sh\ntrap 'echo terminated > \"" +
                                                  QFile::encodeName(folder) +
                                                  "/marker\"; exit 143' TERM\necho COMMAND PID\n"
                                                  "while :; do sleep 0.1; done\n");
        constexpr std::chrono::milliseconds timeout(2'000);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(PortScanner::runLsof(program, timeout), QString()); // what it wrote before is dropped
        // At least the full time-out, with a wide upper margin for slow machines.
        QVERIFY2(clock.elapsed() >= timeout.count() && clock.elapsed() < timeout.count() + 60'000,
                 qPrintable(QString::number(clock.elapsed())));
        // Terminated, not killed: it ran its handler.
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(folder + "/marker"); }, 20'000));
    }

    // The scan gives its lister 10 s and ends one that never ends when that time-out fires: the test fires
    // it.
    void scanEndsAListerThatNeverEndsAtItsTimeOut() {
        const QString folder = TestSandbox::makeFolder("lister");
        const QString program = folder + "/lsof";
        TestSandbox::writeExecutable(
            program, "#!/bin/sh\ntrap 'echo terminated > \"" + QFile::encodeName(folder) +
                         "/marker\"; exit 143' TERM\necho COMMAND PID\n: > \"" + QFile::encodeName(folder) +
                         "/started\"\n"
                         "while :; do sleep 0.1; done\n");
        // Every later scan runs the fake lister until the guard resets it.
        SystemPrograms::setLsof(program);
        // Writing a byte to this pipe stands for the time-out firing.
        int fire[2];
        QCOMPARE(::pipe(fire), 0);
        std::optional<std::chrono::milliseconds> asked;
        // Records the time-out the scan asks for and hands back a duplicate of the read end, so
        // both original ends stay the test's to close in the guard.
        ChildProcess::setTimeOutStarter([&](std::chrono::milliseconds timeout) {
            asked = timeout;
            return ::dup(fire[0]);
        });
        // Restores the global program and timer, and closes the pipe, even when a check returns
        // early.
        const auto restore = qScopeGuard([&] {
            SystemPrograms::setLsof({});
            ChildProcess::setTimeOutStarter({});
            ::close(fire[0]);
            ::close(fire[1]);
        });
        std::atomic<bool> scanned = false;
        // Starts non-empty, so an empty list afterwards shows that the scan's result was assigned.
        QList<PortInfo> found{PortInfo{}};
        // performScan blocks until the lister ends, so it runs on a thread of its own.
        std::thread scan([&] {
            found = PortScanner::performScan();
            scanned = true;
        });
        // Declared after restore, so it runs first: if the scan is still running it fires the
        // time-out while the pipe is open, so that join cannot hang.
        const auto join = qScopeGuard([&] {
            if (!scanned)
                QCOMPARE(::write(fire[1], "!", 1), ssize_t(1));
            scan.join();
        });
        // The marker shows the lister has started and is now looping.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder + "/started"), 20'000);
        QCOMPARE(asked, std::optional(std::chrono::milliseconds(10'000)));
        // Until the time-out fires, the scan keeps waiting and the lister is not terminated.
        QVERIFY(!scanned);
        QVERIFY(!QFile::exists(folder + "/marker"));

        QCOMPARE(::write(fire[1], "!", 1), ssize_t(1));
        QTRY_VERIFY_WITH_TIMEOUT(scanned, 20'000);
        QVERIFY(found.isEmpty()); // what it wrote before is dropped
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(folder + "/marker"); }, 20'000));
    }

    void startsWithoutPortsOrScan() {
        // Construction alone neither scans nor fills any list.
        PortScanner scanner;
        QVERIFY(scanner.ports().isEmpty());
        QVERIFY(!scanner.isScanning());
        QVERIFY(scanner.filteredPorts().isEmpty());
    }

    void scansRealListeners() {
        PortScanner scanner;
        QSignalSpy portsChanged(&scanner, &PortScanner::portsChanged);
        QSignalSpy scanningChanged(&scanner, &PortScanner::isScanningChanged);
        scanner.scan();
        QVERIFY(scanner.isScanning()); // the GUI thread goes on while lsof runs
        QVERIFY(scanner.ports().isEmpty());
        scanner.scan(); // a second call while scanning starts nothing
        // One change, to scanning; the second call added none.
        QCOMPARE(scanningChanged.count(), 1);
        QVERIFY(QTest::qWaitFor([&] { return !scanner.isScanning(); }, 20'000));
        // A second change, back to not scanning, and a single ports update for the scan.
        QCOMPARE(scanningChanged.count(), 2);
        QCOMPARE(portsChanged.count(), 1);

        const QList<PortInfo> &ports = scanner.ports();
        const QList<qint64> numbers = portNumbers(ports);
        QCOMPARE(numbers, sorted(numbers));
        QSet<QString> ids;
        for (const PortInfo &port : ports) {
            // Keyed by port and pid, so a duplicate entry would make the set smaller than the
            // list.
            ids.insert(QString::number(port.port) + '-' + QString::number(port.pid));
        }
        QCOMPARE(ids.size(), ports.size()); // one entry per port and process

        // The listeners run as the effective user, so that user's name is expected.
        const QString me = QString::fromLocal8Bit(getpwuid(geteuid())->pw_name);
        // The port held over IPv4 and IPv6 gives one entry, from the IPv4 socket listed first.
        const QList<PortInfo> node = portsOfProcess(ports, m_node->pid());
        QCOMPARE(portNumbers(node), sorted(m_node->ports()));
        for (const PortInfo &port : node) {
            const qsizetype socket = m_node->ports().indexOf(port.port);
            QCOMPARE(port.address, (QStringList{"127.0.0.1", "127.0.0.1", "[::1]"}[socket]));
            QCOMPARE(port.processName, QString("node srv"));
            QCOMPARE(port.processType, ProcessType::Development);
            QCOMPARE(port.user, me);
            QCOMPARE(port.command, m_nodeCommand);
        }

        const QList<PortInfo> plain = portsOfProcess(ports, m_plain->pid());
        QCOMPARE(portNumbers(plain), sorted(m_plain->ports()));
        for (const PortInfo &port : plain) {
            QCOMPARE(port.address, QString("*"));
            QCOMPARE(port.processName, QString("port_listener"));
            QCOMPARE(port.processType, ProcessType::Other);
            QCOMPARE(port.command, QString::fromLocal8Bit(portListenerPath()) + " 4:0.0.0.0 6:::");
        }

        const QList<PortInfo> system = portsOfProcess(ports, m_system->pid());
        QCOMPARE(system.size(), 1);
        // Classified as System by the name kernel-agent.
        QCOMPARE(system[0].processType, ProcessType::System);

        if (m_nobody) {
            const QList<PortInfo> nobody = portsOfProcess(ports, m_nobody->pid());
            QCOMPARE(nobody.size(), 1);
            QCOMPARE(nobody[0].user, QString("nobody"));
            QCOMPARE(nobody[0].port, m_nobody->ports()[0]);
        }
    }

    // Names that lsof cuts inside a character, or before their end, come whole from the kernel (which
    // keeps 15 bytes of a file name, and is never cut inside a character here).
    void listsNonAsciiNamesWhole_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::newRow("blank and umlaut")
            << QString::fromUtf8("t\u00f6lvin srv") << QString::fromUtf8("t\u00f6lvin srv");
        // Seven three-byte characters make 21 bytes; 15 bytes keep five of them.
        QTest::newRow("Japanese") << QString::fromUtf8("\u65e5\u672c\u8a9e\u30b5\u30fc\u30d0\u30fc")
                                  << QString::fromUtf8("\u65e5\u672c\u8a9e\u30b5\u30fc");
        // Seven ASCII bytes and nine more make 16; the 15th byte falls inside the third character,
        // which is dropped.
        QTest::newRow("cut by the kernel inside a character")
            << QString::fromUtf8("python-\u65e5\u672c\u8a9e") << QString::fromUtf8("python-\u65e5\u672c");
    }

    void listsNonAsciiNamesWhole() {
        QFETCH(QString, file);
        QFETCH(QString, name);
        const std::unique_ptr<ListenerProcess> listener =
            ListenerProcess::start(portListenerNamed(QFile::encodeName(file)), {"4:127.0.0.1"});
        QVERIFY(listener);
        const QList<PortInfo> entries = portsOfProcess(PortScanner::performScan(), listener->pid());
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].processName, name);
        // The type is worked out from the name as reported.
        QCOMPARE(entries[0].processType, detectProcessType(name));
    }

    void hidesSystemProcesses() {
        PortScanner scanner;
        QVERIFY(PortScans::scanToEnd(scanner));
        // Assumes the stored setting is false when this test starts.
        QVERIFY(scanner.filteredPorts() == scanner.ports());
        scanner.setHideSystemProcesses(true);
        const QList<PortInfo> shown = scanner.filteredPorts();
        QVERIFY(portsOfProcess(shown, m_system->pid()).isEmpty());
        QCOMPARE(portsOfProcess(scanner.ports(), m_system->pid()).size(), 1);
        QList<PortInfo> unlessSystem;
        for (const PortInfo &port : scanner.ports()) {
            if (port.processType != ProcessType::System) {
                unlessSystem.append(port);
            }
        }
        QCOMPARE(shown, unlessSystem);
        QCOMPARE(portsOfProcess(shown, m_node->pid()).size(), 3);
        // Puts the setting back to false, because it is stored and later scanners read it.
        scanner.setHideSystemProcesses(false);
    }

    void keepsTheFilterSetting() {
        // Without a stored value, system processes are shown.
        UserDefaults::remove("hideSystemPorts");
        PortScanner first;
        QVERIFY(!first.hideSystemProcesses());
        QSignalSpy changed(&first, &PortScanner::hideSystemProcessesChanged);
        first.setHideSystemProcesses(true);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(UserDefaults::value("hideSystemPorts"), QVariant(true));
        // Setting the same value again emits nothing.
        first.setHideSystemProcesses(true);
        QCOMPARE(changed.count(), 1);
        QVERIFY(PortScanner().hideSystemProcesses());

        // Changes the stored value behind the scanner's back; the next assignment writes again
        // even though its own value is already true.
        UserDefaults::setValue("hideSystemPorts", false);
        first.setHideSystemProcesses(true); // every assignment is written
        QCOMPARE(UserDefaults::value("hideSystemPorts"), QVariant(true));
        first.setHideSystemProcesses(false);
        QCOMPARE(changed.count(), 2);
        QVERIFY(!PortScanner().hideSystemProcesses());
    }

    void neverSignalsProcessIdsBelowTwo_data() {
        QTest::addColumn<qint32>("pid");
        QTest::newRow("1") << 1;
        QTest::newRow("0") << 0;
        QTest::newRow("-1") << -1;
    }

    void neverSignalsProcessIdsBelowTwo() {
        QFETCH(qint32, pid);
        PortScanner scanner;
        QVERIFY(PortScans::scanToEnd(scanner));
        SignalRecorder recorder;
        scanner.setSignalSender(recorder.sender());
        const QList<PortInfo> before = scanner.ports();
        QVERIFY(!before.isEmpty());
        QSignalSpy portsChanged(&scanner, &PortScanner::portsChanged);
        // A real listing entry with only its pid replaced by one that is refused.
        PortInfo record = before.first();
        record.pid = pid;
        scanner.killPort(record);
        // A refused kill leaves the list exactly as it was and emits nothing.
        QCOMPARE(scanner.ports(), before);
        QCOMPARE(portsChanged.count(), 0);
        QCOMPARE(recorder.sent().size(), 0);
        // A kill asked for later: its SIGKILL, half a second on, comes after any the refused one had.
        scanner.killPort(before.first());
        QVERIFY(recorder.waitFor(before.first().pid, SIGKILL));
        QCOMPARE(recorder.sent(), (QList<std::pair<pid_t, int>>{{before.first().pid, SIGTERM},
                                                                {before.first().pid, SIGKILL}}));
    }

    void killRemovesEntriesAtOnceAndSignalsOffTheGuiThread() {
        PortScanner scanner;
        QVERIFY(PortScans::scanToEnd(scanner));
        SignalRecorder recorder;
        scanner.setSignalSender(recorder.sender());
        QSignalSpy portsChanged(&scanner, &PortScanner::portsChanged);
        const QList<PortInfo> node = portsOfProcess(scanner.ports(), m_node->pid());
        QCOMPARE(node.size(), 3);
        const qsizetype before = scanner.ports().size();

        // The middle entry of node's three; its other two entries stay, in order.
        scanner.killPort(node[1]);
        QCOMPARE(portsChanged.count(), 1);
        QCOMPARE(scanner.ports().size(), before - 1);
        QCOMPARE(portsOfProcess(scanner.ports(), m_node->pid()), (QList<PortInfo>{node[0], node[2]}));

        QVERIFY(QTest::qWaitFor([&] { return recorder.sent().size() == 2; }, 20'000));
        const QList<SentSignal> sent = recorder.log();
        QCOMPARE(sent[0].pid, m_node->pid());
        QCOMPARE(sent[0].signal, SIGTERM);
        QCOMPARE(sent[1].pid, m_node->pid());
        QCOMPARE(sent[1].signal, SIGKILL);
        // SIGKILL comes at least 500 ms after SIGTERM.
        QVERIFY2(sent[1].atMilliseconds - sent[0].atMilliseconds >= 500,
                 qPrintable(QString::number(sent[1].atMilliseconds - sent[0].atMilliseconds)));
        // Both signals are sent from another thread, not from the GUI thread.
        QVERIFY(sent[0].thread != QThread::currentThread());
        QVERIFY(sent[1].thread != QThread::currentThread());
    }

    void killedProcessIsGoneAtNextScan() {
        PortScanner scanner;
        QVERIFY(PortScans::scanToEnd(scanner));
        const QList<PortInfo> plain = portsOfProcess(scanner.ports(), m_plain->pid());
        QCOMPARE(plain.size(), 2);
        // No recorder here, so the plain listener is really signalled.
        scanner.killPort(plain[0]);
        // Only the entry asked for leaves the list at once, although the process holds both ports.
        QCOMPARE(portsOfProcess(scanner.ports(), m_plain->pid()), QList<PortInfo>{plain[1]});
        QVERIFY(m_plain->waitForExit(20'000));
        QVERIFY(PortScans::scanToEnd(scanner));
        QVERIFY(portsOfProcess(scanner.ports(), m_plain->pid()).isEmpty());
        // Node was only ever signalled through recorders, so all three of its ports are still
        // found.
        QCOMPARE(portsOfProcess(scanner.ports(), m_node->pid()).size(), 3);
    }
};

TOLVIN_TEST_MAIN(TestPortScanner)
#include "tst_PortScanner.moc"
