/*
 * Tests ProcessManager and its helpers against real processes on Linux. Commands run under a
 * shell, with output captured in a log file per id, and a stop signals the whole process tree in
 * two passes. Ports are mapped to processes from kernel socket tables and lister output, and the
 * registry of running ids is kept in UserDefaults. Most cases start children and watch /proc,
 * waiting with timeouts instead of fixed sleeps, and cleanup ends anything a failed case left
 * running. Cases that pass SignalRecorder's sender to stopProcess see every signal logged, and
 * only with AlsoSend is it also delivered.
 */
#include "TestSandbox.h"

#include "ListenerProcess.h"
#include "Models/UuidString.h"
#include "Platform/ListeningSockets.h"
#include "Platform/PipedChild.h"
#include "Platform/UserDefaults.h"
#include "Services/ListenerLookup.h"
#include "Services/ProcessManager.h"
#include "SignalRecorder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QVariantMap>

#include <csignal>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads the kernel's list of direct children of the main thread; pieces are separated by spaces,
// and empty pieces such as a trailing one are skipped.
QList<qint32> childrenOf(qint32 pid) {
    QList<qint32> ids;
    const QByteArray text = TestSandbox::readFile(QString("/proc/%1/task/%1/children").arg(pid));
    for (const QByteArray &piece : text.split(' ')) {
        if (!piece.trimmed().isEmpty()) {
            ids.append(piece.trimmed().toInt());
        }
    }
    return ids;
}

// Reads the hexadecimal SigIgn mask: SIGTERM is 15, so it is ignored when bit 14 (0x4000) is set.
bool ignoresTerm(qint64 pid) {
    const QByteArray status = TestSandbox::readFile(QString("/proc/%1/status").arg(pid));
    const qsizetype field = status.indexOf("SigIgn:");
    const qsizetype end = status.indexOf('\n', field);
    bool read = false;
    // The offset 7 skips the text "SigIgn:"; if the field is missing, the field >= 0 test below
    // discards whatever this parse produced.
    const qulonglong ignored = status.mid(field + 7, end - field - 7).trimmed().toULongLong(&read, 16);
    return field >= 0 && read && (ignored & (1ULL << (SIGTERM - 1))) != 0;
}

// Runs the command and waits for its end.
bool runToEnd(const QString &command, const QString &directory, const QUuid &id) {
    // No pid means nothing started, which counts as failure.
    const std::optional<qint32> pid = ProcessManager::runCommand(command, directory, id);
    if (!pid) {
        return false;
    }
    // The identity includes the start time, so a reused id is not taken for the same process while
    // waiting up to 20 s.
    const TestSandbox::Process process = TestSandbox::identify(*pid);
    return QTest::qWaitFor([&] { return TestSandbox::isGone(process); }, 20000);
}

QByteArray logOf(const QUuid &id) {
    return TestSandbox::readFile(ProcessManager::logFileURL(id));
}

} // namespace

class TestProcessManager : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The writers, sleeps and trees of a case that failed before it stopped them.
    void cleanup() { TestSandbox::endStartedProcesses(); }

    void runsCommandUnderLoginShellWithOutputInLog_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("quotes and pipes")
            << "echo \"a b\" | tr a-z A-Z && echo 'it''s' >&2" << QByteArray("A B\nits\n");
        QTest::newRow("variables") << "x=42; echo \"$x ${#x}\"" << QByteArray("42 2\n");
        // "<dir>" is replaced with the real folder below.
        QTest::newRow("working directory") << "pwd" << QByteArray("<dir>\n");
        // The expansion removes everything from the first ":/usr/local/bin:" onward, so the output
        // is the PATH entry just before it; this checks the prefix that runCommand adds when PATH
        // is set.
        QTest::newRow("path prefix") << "echo ${PATH%%:/usr/local/bin:*}"
                                     << QByteArray("/opt/homebrew/bin\n");
    }

    void runsCommandUnderLoginShellWithOutputInLog() {
        QFETCH(QString, command);
        QFETCH(QByteArray, expected);
        // The folder name has a space, to check that the directory reaches the child intact.
        const QString directory = TestSandbox::makeFolder("dir with space");
        expected.replace("<dir>", directory.toUtf8());
        const QUuid id = QUuid::createUuid();
        QVERIFY(runToEnd(command, directory, id));
        QCOMPARE(logOf(id), expected);
        // Logs live at $TMPDIR/Tolvin/logs/<formatted id>.log.
        QVERIFY(ProcessManager::logFileURL(id).endsWith("/Tolvin/logs/" + UuidString::format(id) + ".log"));
        QVERIFY(ProcessManager::logFileURL(id).startsWith(qEnvironmentVariable("TMPDIR")));
    }

    void endedCommandIsReapedNotZombie() {
        // It ends once the test has seen it running (or after half a minute).
        const QString release = TestSandbox::makeFolder("reaped") + "/release";
        const std::optional<qint32> pid =
            ProcessManager::runCommand("i=0; while [ ! -e '" + release +
                                           "' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done; exit 3",
                                       "/", QUuid::createUuid());
        QVERIFY(pid);
        const TestSandbox::Process started = TestSandbox::identify(*pid);
        // A start time of at least zero shows the process was found running before the release.
        QVERIFY(started.startTime >= 0);
        TestSandbox::writeFile(release, {});
        // A zombie keeps its entry (and kill(pid, 0) succeeds on it): only a reaped child loses it.
        QTRY_VERIFY_WITH_TIMEOUT(TestSandbox::identify(*pid).startTime != started.startTime, 20000);
    }

    void everyStartEmptiesTheLog() {
        const QUuid id = QUuid::createUuid();
        // The first output is longer, so leftover bytes would show after "2\n" if the second start
        // did not empty the log.
        QVERIFY(runToEnd("echo first run with a long line", "/", id));
        QVERIFY(runToEnd("echo 2", "/", id));
        QCOMPARE(logOf(id), QByteArray("2\n"));
    }

    void earlierRunStillWritingNeverReachesTheNewLog() {
        const QUuid id = QUuid::createUuid();
        // Writes forever, every 0.02 s, until stopped at the end of the case.
        const auto old = ProcessManager::runCommand("while :; do echo old; sleep 0.02; done", "/", id);
        QVERIFY(old);
        // Waits until the old run has clearly written into the log.
        QTRY_VERIFY_WITH_TIMEOUT(logOf(id).size() > 20, 10000);
        QVERIFY(runToEnd("echo new", "/", id));
        // The old run goes on writing to its own file, which /proc still shows.
        const QString oldLog = QString("/proc/%1/fd/1").arg(*old);
        // The old run's stdout grows through its /proc descriptor while the named log holds only
        // "new\n", so the two descriptors refer to different files.
        const qint64 written = QFileInfo(oldLog).size();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(oldLog).size() > written + 20, 10000);
        QCOMPARE(logOf(id), QByteArray("new\n"));
        // Ends the endless writer, which otherwise would outlive the case.
        ProcessManager::stopProcess(*old);
    }

    void linkAtTheLogPathIsNotFollowed() {
        const QUuid id = QUuid::createUuid();
        const QString important = TestSandbox::makeFolder("home files") + "/important.txt";
        TestSandbox::writeFile(important, "keep me");
        // A link at the log path points at a file outside the log folder.
        QVERIFY(QFile::link(important, ProcessManager::logFileURL(id)));
        QVERIFY(runToEnd("echo output", "/", id));
        // The target keeps its text, and the link is replaced by a regular log file.
        QCOMPARE(TestSandbox::readFile(important), QByteArray("keep me"));
        QVERIFY(!QFileInfo(ProcessManager::logFileURL(id)).isSymLink());
        QCOMPARE(logOf(id), QByteArray("output\n"));
    }

    void logFoldersArePrivate() {
        const QString tolvin = qEnvironmentVariable("TMPDIR") + "/Tolvin";
        // Starts from no folder and makes logs world-accessible, to see runCommand tighten both
        // folders.
        QDir(tolvin).removeRecursively();
        QVERIFY(QDir().mkpath(tolvin + "/logs"));
        QVERIFY(QFile::setPermissions(tolvin + "/logs", QFile::permissions(tolvin) | QFile::ReadOther |
                                                            QFile::WriteOther | QFile::ExeOther));
        const QUuid id = QUuid::createUuid();
        QVERIFY(runToEnd("echo private", "/", id));
        for (const QString &folder : {tolvin, tolvin + "/logs"}) {
            struct stat info {};
            QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &info), 0);
            // lstat, so a link is seen as itself, and both folders must end up owner-only.
            QCOMPARE(info.st_mode & 0777, mode_t(0700));
        }
        // A logs folder that is a link to elsewhere is not used: nothing starts.
        const QString elsewhere = TestSandbox::makeFolder("elsewhere");
        QDir(tolvin + "/logs").removeRecursively();
        // A link in place of the logs folder makes runCommand give no pid and write nothing into
        // the target.
        QVERIFY(QFile::link(elsewhere, tolvin + "/logs"));
        QVERIFY(!ProcessManager::runCommand("echo leaked", "/", id));
        QVERIFY(QDir(elsewhere).isEmpty());
        // Removes only the link; the target folder stays.
        QFile::remove(tolvin + "/logs");
    }

    void missingWorkingDirectoryStartsNothing() {
        const QUuid id = QUuid::createUuid();
        // Leaves earlier output in the log first.
        TestSandbox::writeFile(ProcessManager::logFileURL(id), "old output");
        QVERIFY(!ProcessManager::runCommand("echo hi", TestSandbox::root() + "/no/such/dir", id));
        // The file survives but is empty, so a start that fails on the directory still empties the
        // log.
        QVERIFY(QFile::exists(ProcessManager::logFileURL(id)));
        QCOMPARE(logOf(id), QByteArray());
    }

    void withoutPathTheEnvironmentIsPassedUnchanged() {
        const QByteArray path = qgetenv("PATH");
        qunsetenv("PATH");
        const QUuid id = QUuid::createUuid();
        const bool ended = runToEnd("echo ${PATH}", "/", id);
        // PATH is restored before the check so a failure cannot leave the test process without
        // PATH.
        qputenv("PATH", path);
        QVERIFY(ended);
        QVERIFY(!logOf(id).isEmpty());
        // Something is printed, but it lacks the first entry that is added when PATH is set.
        QVERIFY(!logOf(id).startsWith("/opt/homebrew/bin:"));
    }

    void environmentValuesArriveByteForByte() {
        // Bytes that are not valid UTF-8, to catch any re-encoding of environment values.
        const QByteArray value("caf\xe9 \xff\x80 end");
        qputenv("TOLVIN_LATIN1", value);
        const QUuid id = QUuid::createUuid();
        const bool ended = runToEnd("printf '%s' \"$TOLVIN_LATIN1\"", "/", id);
        // Unset before checking, for the same reason PATH is restored early above.
        qunsetenv("TOLVIN_LATIN1");
        QVERIFY(ended);
        QCOMPARE(logOf(id), value);
    }

    // A pipe the application inherited without close-on-exec: its reader sees the end of file once
    // the application closes its own writing end, although the child still runs.
    void inheritedDescriptorsAreNotPassedOn_data() {
        // One row starts through runCommand, the other through PipedChild.
        QTest::addColumn<bool>("environment");
        QTest::newRow("environment command") << true;
        QTest::newRow("tunnel client") << false;
    }

    void inheritedDescriptorsAreNotPassedOn() {
        QFETCH(bool, environment);
        int fds[2];
        // pipe() sets no close-on-exec, so both ends would survive exec in a child unless the
        // starter closes them.
        QCOMPARE(::pipe(fds), 0);
        PipedChild client;
        qint32 pid = 0;
        if (environment) {
            pid = ProcessManager::runCommand("sleep 1000", "/", QUuid::createUuid()).value_or(0);
        } else {
            QVERIFY(client.start("/bin/sleep", {"1000"}));
            pid = client.pid();
        }
        QVERIFY(pid > 0);
        ::close(fds[1]);
        pollfd readable{fds[0], POLLIN, 0};
        QCOMPARE(::poll(&readable, 1, 20000), 1);
        char byte = 0;
        // A zero-byte read is end of file.
        QCOMPARE(::read(fds[0], &byte, 1), ssize_t(0));
        // The child is still alive, so the end of file did not come from its exit.
        QVERIFY(!TestSandbox::isGone(TestSandbox::identify(pid)));
        ::close(fds[0]);
        ProcessManager::stopProcess(pid);
    }

    void stopEndsWholeTree() {
        // The tree is the shell, a background sleep, and a subshell that starts its own sleep.
        const auto pid =
            ProcessManager::runCommand("sleep 1000 & (sleep 1000 & wait) & wait", "/", QUuid::createUuid());
        QVERIFY(pid);
        QTRY_COMPARE_WITH_TIMEOUT(childrenOf(*pid).size(), 2, 10000);
        QList<qint32> tree = childrenOf(*pid);
        // Which of the two children is the subshell is not known, so either may have the
        // grandchild.
        QTRY_VERIFY_WITH_TIMEOUT(!childrenOf(tree.last()).isEmpty() || !childrenOf(tree.first()).isEmpty(),
                                 10000);
        // Iterates a copy so that appending grandchildren does not change the list being walked.
        for (qint32 child : QList<qint32>(tree)) {
            tree += childrenOf(child);
        }
        QList<TestSandbox::Process> members;
        // Identities are taken before the stop, so a reused id cannot look like a survivor.
        for (qint32 member : tree + QList<qint32>{*pid}) {
            members.append(TestSandbox::identify(member));
        }
        ProcessManager::stopProcess(*pid);
        for (const TestSandbox::Process &member : members) {
            QTRY_VERIFY_WITH_TIMEOUT(TestSandbox::isGone(member), 10000);
        }
    }

    void survivorsOfTermGetKillThreeSecondsLater() {
        // The shell and its subshell catch SIGTERM and carry on; only the second pass ends them.
        const auto pid = ProcessManager::runCommand(
            "trap 'echo root' TERM; (trap 'echo child' TERM; while true; do sleep 0.1; done) & "
            "while true; do sleep 0.1; done",
            "/", QUuid::createUuid());
        QVERIFY(pid);
        QTRY_VERIFY_WITH_TIMEOUT(!childrenOf(*pid).isEmpty(), 10000);
        const TestSandbox::Process root = TestSandbox::identify(*pid);
        QList<TestSandbox::Process> children;
        for (qint32 child : childrenOf(*pid)) {
            children.append(TestSandbox::identify(child));
        }
        // AlsoSend logs each signal and also delivers it, so the traps really run.
        SignalRecorder log(SignalRecorder::Delivery::AlsoSend);
        ProcessManager::stopProcess(*pid, log.processSender());
        // The first pass, at once: SIGTERM to the whole tree (the subshell at least, besides passing
        // sleeps), the shell last.
        const QList<SentSignal> terms = log.log();
        // At least the subshell and the shell receive SIGTERM.
        QVERIFY(terms.size() >= 2);
        QCOMPARE(terms.last().pid, *pid);
        for (const SentSignal &term : terms) {
            QCOMPARE(term.signal, SIGTERM);
        }
        // The second pass, no sooner than 3 seconds later, finds the shell still there.
        QVERIFY(log.waitFor(*pid, SIGKILL, 30000));
        // The shell's SIGKILL must have a timestamp of at least 3000 ms and must have been
        // delivered.
        const SentSignal kill = *log.find(*pid, SIGKILL);
        QVERIFY2(kill.atMilliseconds >= 3000, qPrintable(QString::number(kill.atMilliseconds)));
        QVERIFY(kill.delivered);
        QTRY_VERIFY_WITH_TIMEOUT(TestSandbox::isGone(root), 10000);
        for (const TestSandbox::Process &child : children) {
            QTRY_VERIFY_WITH_TIMEOUT(TestSandbox::isGone(child), 10000);
        }
    }

    void stopEndsChildrenThatIgnoreTermAfterTheirParentDied() {
        // The shell dies of SIGTERM at once; its child and grandchild ignore it and are left to
        // another parent, where only the remembered tree can still find them.
        const auto pid = ProcessManager::runCommand("sh -c 'trap \"\" TERM; sleep 1000 & wait' & wait", "/",
                                                    QUuid::createUuid());
        QVERIFY(pid);
        // Waits for the inner sh, then below for its sleep, before stopping.
        QTRY_COMPARE_WITH_TIMEOUT(childrenOf(*pid).size(), 1, 10000);
        const qint32 child = childrenOf(*pid).first();
        QTRY_COMPARE_WITH_TIMEOUT(childrenOf(child).size(), 1, 10000);
        const QList<TestSandbox::Process> tree = {TestSandbox::identify(*pid), TestSandbox::identify(child),
                                                  TestSandbox::identify(childrenOf(child).first())};
        // Preconditions: the shell takes SIGTERM normally, while the inner sh and its sleep
        // inherit the ignored disposition.
        QVERIFY(!ignoresTerm(*pid));
        QVERIFY(ignoresTerm(tree.at(1).pid));
        QVERIFY(ignoresTerm(tree.at(2).pid));
        // The shell dies from the first pass, so the two others must be found again after they
        // have been reparented.
        ProcessManager::stopProcess(*pid);
        for (const TestSandbox::Process &member : tree) {
            QTRY_VERIFY_WITH_TIMEOUT(TestSandbox::isGone(member), 20000);
        }
    }

    void stopRefusesIdsBelowOne() {
        // Would signal our own process group (0) or every process of the user (-1). Nothing is sent for
        // real here.
        SignalRecorder log;
        // Neither 0 nor -1 may produce any signal.
        ProcessManager::stopProcess(0, log.processSender());
        ProcessManager::stopProcess(-1, log.processSender());
        QVERIFY(log.sent().isEmpty());
        // A stop started later, of this process: its second pass comes after any the refused ids had.
        ProcessManager::stopProcess(getpid(), log.processSender());
        QVERIFY(log.find(getpid(), SIGTERM));
        QVERIFY(log.waitFor(getpid(), SIGKILL, 30000));
        // No logged entry, from any pass, has an id below 1.
        for (const SentSignal &entry : log.log()) {
            QVERIFY2(entry.pid >= 1, qPrintable(QString::number(entry.pid)));
        }
    }

    void findsListenerOnPort() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QCOMPARE(ProcessManager::findPIDListening(server.serverPort()), qint32(getpid()));
        // The port is saved before close, because a closed server no longer reports it.
        const quint16 port = server.serverPort();
        server.close();
        // Once the server is closed, the port has no owner.
        QCOMPARE(ProcessManager::findPIDListening(port), std::nullopt);
    }

    void looksUpManyPortsInOneRun() {
        QTcpServer first;
        QTcpServer second;
        // One IPv4 and one IPv6 loopback listener, both owned by this process.
        QVERIFY(first.listen(QHostAddress::LocalHost) && second.listen(QHostAddress::LocalHostIPv6));
        const std::unique_ptr<ListenerProcess> other =
            ListenerProcess::start(portListenerPath(), {"4:127.0.0.1"});
        QVERIFY(other);
        // A port that was just released, which should have no listener.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const qint64 free = closed.serverPort();
        closed.close();
        // The free port is mixed in and must be missing from the result.
        const QList<qint64> ports = {first.serverPort(), free, second.serverPort(), other->ports().first()};
        const ListenerLookup::Listeners expected = {{first.serverPort(), qint32(getpid())},
                                                    {second.serverPort(), qint32(getpid())},
                                                    {other->ports().first(), qint32(other->pid())}};
        QCOMPARE(ListenerLookup::find(ports), expected);
        // The full lookup and the lister alone give the same map.
        QCOMPARE(ListenerLookup::askLister(ports), expected);
        QCOMPARE(ListenerLookup::find({}), ListenerLookup::Listeners());
        const std::optional<QSet<qint64>> listening = ListeningSockets::ports();
        // The kernel tables list the open port but not the released one.
        QVERIFY(listening && listening->contains(first.serverPort()) && !listening->contains(free));
    }

    // The kernel's tables decide whether lsof needs to run at all.
    void readsListeningSocketTables_data() {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QList<qint64>>("ports");
        const QByteArray header = "  sl  local_address rem_address   st tx_queue rx_queue\n";
        // Only the row whose state is 0A counts, and it gives 3000; the 01 row is dropped.
        QTest::newRow("IPv4 listener and a connection")
            << header + "   0: 0100007F:0BB8 00000000:0000 0A 00000000:00000000\n"
                        "   1: 0100007F:0FA0 0100007F:D431 01 00000000:00000000\n"
            << QList<qint64>{3000};
        // A wildcard IPv6 address is read the same way.
        QTest::newRow("IPv6 wildcard")
            << header +
                   "   0: 00000000000000000000000000000000:1F90 00000000000000000000000000000000:0000 0A 0\n"
            << QList<qint64>{8080};
        // A zero port and an unparsable port are both skipped, so the set is empty.
        QTest::newRow("header only, port 0, unreadable port")
            << header + "   0: 00000000:0000 00000000:0000 0A 0\n   1: 00000000:ZZ 00000000:0000 0A 0\n"
            << QList<qint64>{};
    }

    void readsListeningSocketTables() {
        QFETCH(QByteArray, table);
        QFETCH(QList<qint64>, ports);
        QCOMPARE(ListeningSockets::parse(table), QSet<qint64>(ports.cbegin(), ports.cend()));
    }

    void readsListerFields_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("expected"); // port=pid, sorted
        // Port 3000 stays with process 10 although 20 lists it later; 4000 goes to 20.
        QTest::newRow("first process of a port wins")
            << QByteArray("p10\nf3\nn127.0.0.1:3000\np20\nf4\nn*:3000\nn[::1]:4000\n") << "3000=10 4000=20";
        // 5000 was not asked for, so it is not kept.
        QTest::newRow("ports not asked for") << QByteArray("p10\nn*:5000\nn127.0.0.1:3000\n") << "3000=10";
        // The names under the invalid ids "1x" and "0" are dropped, and the first valid owner of
        // 4000 is 7.
        QTest::newRow("unreadable process")
            << QByteArray("p1x\nn*:3000\np0\nn*:4000\np7\nn*:4000\n") << "4000=7";
        // A name before any p line has no owner.
        QTest::newRow("names before any process") << QByteArray("n*:3000\np8\n") << "";
        // A socket path and an empty port give no port.
        QTest::newRow("no port") << QByteArray("p9\nn/tmp/socket\nn*:\n") << "";
    }

    void readsListerFields() {
        QFETCH(QByteArray, output);
        QFETCH(QString, expected);
        // Only ports 3000 and 4000 are asked for.
        const ListenerLookup::Listeners listeners = ListenerLookup::parse(output, {3000, 4000});
        QStringList pairs;
        for (auto each = listeners.cbegin(); each != listeners.cend(); ++each) {
            pairs.append(QString::number(each.key()) + '=' + QString::number(each.value()));
        }
        // Sorted, because hash iteration order is not fixed.
        pairs.sort();
        QCOMPARE(pairs.join(' '), expected);
    }

    void registryReadingRule_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("recovered");
        const QString alive = UuidString::format(QUuid::createUuid());
        const QString other = UuidString::format(QUuid::createUuid());
        const int self = getpid();
        // No process ever has an id above the system's largest, so this one has ended for good.
        const int ended =
            TestSandbox::readFile(QStringLiteral("/proc/sys/kernel/pid_max")).trimmed().toInt() + 1;
        QVERIFY(ended > 1);
        QTest::newRow("absent") << QVariant() << 0;
        QTest::newRow("not a dictionary") << QVariant("text") << 0;
        // This test process is always alive.
        QTest::newRow("alive") << QVariant(QVariantMap{{alive, self}}) << 1;
        // A whole-numbered double is accepted as an id.
        QTest::newRow("whole double") << QVariant(QVariantMap{{alive, double(self)}}) << 1;
        // A single text value, or a fraction in the next row, discards the whole map.
        QTest::newRow("one text value") << QVariant(QVariantMap{{alive, self}, {other, "12"}}) << 0;
        QTest::newRow("one fraction") << QVariant(QVariantMap{{alive, self}, {other, 1.5}}) << 0;
        // Out-of-range ids, bad keys and ended processes drop only their own entry.
        QTest::newRow("outside 32 bits dropped")
            << QVariant(QVariantMap{{alive, self}, {other, qlonglong(1) << 40}}) << 1;
        QTest::newRow("bad key dropped") << QVariant(QVariantMap{{alive, self}, {"not-a-uuid", self}}) << 1;
        QTest::newRow("ended process dropped") << QVariant(QVariantMap{{alive, self}, {other, ended}}) << 1;
        // Zero is never counted as alive.
        QTest::newRow("zero never alive") << QVariant(QVariantMap{{other, 0}}) << 0;
    }

    void registryReadingRule() {
        QFETCH(QVariant, stored);
        QFETCH(int, recovered);
        if (stored.isValid()) {
            UserDefaults::setValue("runningPIDs", stored);
        } else {
            UserDefaults::remove("runningPIDs");
        }
        const QList<ProcessManager::RunningProcess> running = ProcessManager::recoverRunningProcesses();
        QCOMPARE(running.size(), recovered);
        // Recovery writes back exactly the survivors, and always as a map, even when the map is
        // empty.
        const QVariantMap written = UserDefaults::value("runningPIDs").toMap();
        QCOMPARE(UserDefaults::value("runningPIDs").typeId(), QMetaType::QVariantMap);
        QCOMPARE(written.size(), recovered);
        for (const auto &process : running) {
            QCOMPARE(process.pid, getpid());
            QCOMPARE(written.value(UuidString::format(process.environmentId)).toInt(), getpid());
        }
    }

    void savingTwiceKeepsLaterIdAndRemovingWritesBack() {
        UserDefaults::remove("runningPIDs");
        const QUuid id = QUuid::createUuid();
        ProcessManager::savePID(111, id);
        // Saving the same id again replaces the earlier pid.
        ProcessManager::savePID(getpid(), id);
        QCOMPARE(UserDefaults::value("runningPIDs").toMap(),
                 (QVariantMap{{UuidString::format(id), getpid()}}));
        QCOMPARE(ProcessManager::recoverRunningProcesses(),
                 (QList<ProcessManager::RunningProcess>{{id, getpid()}}));
        // Removing an unknown id changes nothing.
        ProcessManager::removePID(QUuid::createUuid());
        QCOMPARE(UserDefaults::value("runningPIDs").toMap().size(), 1);
        ProcessManager::removePID(id);
        // After the last removal, the stored value is still an empty map.
        QCOMPARE(UserDefaults::value("runningPIDs").typeId(), QMetaType::QVariantMap);
        QVERIFY(UserDefaults::value("runningPIDs").toMap().isEmpty());
    }

    // Processes registered by a version that kept the registry in QSettings are adopted after the
    // update; the first write moves every value to the new file.
    void registryOfTheEarlierSettingsFileIsAdopted() {
        // The file the registry is now kept in.
        const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                             "/Tolvin/com.tolvin.app.json";
        // Removing it makes recovery fall back to the earlier QSettings store.
        QFile::remove(file);
        // Clears the earlier store at scope exit, even if a check fails.
        const auto removeEarlier = qScopeGuard([] { QSettings("Tolvin", "com.tolvin.app").clear(); });
        const QUuid id = QUuid::createUuid();
        {
            QSettings earlier("Tolvin", "com.tolvin.app");
            earlier.setValue("runningPIDs", QVariantMap{{UuidString::format(id), getpid()}});
            // An unrelated key, to see that every value moves and not only the registry.
            earlier.setValue("hideSystemPorts", true);
        }
        QCOMPARE(ProcessManager::recoverRunningProcesses(),
                 (QList<ProcessManager::RunningProcess>{{id, getpid()}}));
        // Recovery's write-back created the new file.
        QVERIFY(QFile::exists(file));
        // With the earlier store cleared, both values are still readable, so they were copied into
        // the new file.
        QSettings("Tolvin", "com.tolvin.app").clear();
        QCOMPARE(UserDefaults::value("runningPIDs").toMap(),
                 (QVariantMap{{UuidString::format(id), getpid()}}));
        QCOMPARE(UserDefaults::value("hideSystemPorts"), QVariant(true));
    }
};

TOLVIN_TEST_MAIN(TestProcessManager)
#include "tst_ProcessManager.moc"
