/*
 * Checks the tunnel manager against fake client scripts. Each case writes a shell script under a
 * client's executable name, builds a TunnelManager, then starts or stops tunnels by id. It watches
 * tunnelStatesChanged and installedProvidersChanged, the files the scripts leave in the shared
 * fake folder, and the kernel's view of their processes. The fakes append their pid and arguments
 * to files in that folder: init clears it before every case, and cleanup ends every process the
 * case started. StateRecorder reduces each tunnel's history to its distinct states in order. The
 * pure helpers (argument building, URL search, quoting) are checked directly, without any process.
 */
#include "FakeTunnelClients.h"
#include "HeldProcess.h"
#include "TestSandbox.h"

#include "Services/TunnelClient.h"
#include "Services/TunnelClientRegistry.h"
#include "Services/TunnelManager.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>

#include <csignal>
#include <memory>

// The tunnel clients are fakes: shell scripts named cloudflared and tmole in a folder (with a blank in
// its name) that only the interactive shell's start-up file puts on PATH, so they are found only by
// a login and interactive shell's "which".
namespace {

// What the cloudflared fakes print and the cases expect back: a host on the domain findPublicUrl
// accepts for Cloudflared.
const QString quickUrl = QStringLiteral("https://quick-brown-fox.trycloudflare.com");
// The Tunnelmole counterpart; the "other service's domain" row shows Cloudflared's search rejects
// it.
const QString moleUrl = QStringLiteral("https://k3x9-ip-203-0-113-5.tunnelmole.net");

QString describe(const TunnelState &state) {
    switch (state.kind) {
    case TunnelState::Kind::Idle:
        return "idle";
    case TunnelState::Kind::Connecting:
        return "connecting:" + toRaw(*state.provider);
    case TunnelState::Kind::Active:
        return "active:" + state.url + ':' + toRaw(*state.provider);
    case TunnelState::Kind::Error:
        return "error:" + state.message;
    }
    // Reached only for a kind outside the four cases; gives an empty string.
    return {};
}

// Every state the environment's tunnel goes through, in order.
class StateRecorder {
public:
    // The connection uses m_context as its context, so it ends with the recorder. The lambda holds
    // the manager by reference, so the recorder must go before the manager, as it does when
    // declared after it.
    StateRecorder(TunnelManager &manager, const QUuid &id) {
        QObject::connect(&manager, &TunnelManager::tunnelStatesChanged, &m_context, [this, &manager, id] {
            const QString now = describe(manager.state(id));
            // The signal fires on any tunnel's change, so repeats and other ids' changes are not
            // appended. The list stays one entry per distinct state.
            if (states.isEmpty() || states.last() != now) {
                states.append(now);
            }
        });
    }
    QStringList states;

private:
    // Only a receiver object that bounds the connection's lifetime.
    QObject m_context;
};

} // namespace

class TestTunnelManager : public QObject {
    Q_OBJECT

private:
    // Made once for the whole run in initTestCase; the folder it holds is the one the fakes'
    // prologue writes into.
    std::unique_ptr<FakeTunnelClients> m_clients;
    QString m_fakes;

    // Path of a named file inside the fake folder.
    QString file(const QString &name) const { return m_clients->file(name); }

    // A fake client: records its pid and arguments, then runs the body, which may call "finished" once it
    // has written all it writes.
    void writeFake(const QString &name, const QString &body) {
        // The prologue runs before the body and appends one line to "pids" and one to "arguments"
        // per run. Its "finished" function creates an empty "finished" file that cases wait on, to
        // know the fake's output is complete.
        m_clients->write(name, "echo $$ >> \"" + m_fakes + "/pids\"\necho \"$@\" >> \"" + m_fakes +
                                   "/arguments\"\nfinished() { : > \"" + m_fakes + "/finished\"; }\n" + body);
    }

    // What the kernel says of a process that outlived its signal: its state and its signal masks.
    static QByteArray processStatus(qint64 pid) {
        // Used only as a failure message: keeps the Name, State, PPid, Sig… and ShdPnd lines of
        // /proc/<pid>/status, joined with "; ".
        QByteArrayList lines;
        const QByteArray status = TestSandbox::readFile(QStringLiteral("/proc/%1/status").arg(pid));
        for (const QByteArray &line : status.split('\n')) {
            if (line.startsWith("Name:") || line.startsWith("State:") || line.startsWith("PPid:") ||
                line.startsWith("Sig") || line.startsWith("ShdPnd:"))
                lines << line;
        }
        return lines.join("; ");
    }

    // One pid per run of any fake since init, in start order. The blank piece after the last
    // newline is skipped.
    QList<qint32> fakePids() const {
        QList<qint32> pids;
        for (const QByteArray &line : TestSandbox::readFile(file("pids")).split('\n')) {
            if (!line.isEmpty()) {
                pids.append(line.toInt());
            }
        }
        return pids;
    }

    // Waits up to 20 seconds for the manager's first publication of the installed clients.
    void waitForInstalledProviders(TunnelManager &manager) {
        QSignalSpy published(&manager, &TunnelManager::installedProvidersChanged);
        QVERIFY(published.wait(20000));
    }

private Q_SLOTS:
    // One fake folder for the whole run. Its path is cached because every script body embeds it.
    void initTestCase() {
        m_clients = std::make_unique<FakeTunnelClients>();
        m_fakes = m_clients->folder();
    }

    // Empties the fake folder before each case, so "pids" and "arguments" count only this case's
    // runs.
    void init() { m_clients->clear(); }

    // The clients of the case, also those it leaves running on purpose.
    void cleanup() { TestSandbox::endStartedProcesses(); }

    void providersAndStates() {
        QCOMPARE(buildArguments(TunnelProvider::Cloudflared, 3000),
                 QStringList({"tunnel", "--url", "http://localhost:3000"}));
        QCOMPARE(buildArguments(TunnelProvider::Tunnelmole, 3000), QStringList({"3000"}));
        QCOMPARE(toRaw(TunnelProvider::Tunnelmole), "tunnelmole");
        QCOMPARE(executableName(TunnelProvider::Tunnelmole), "tmole");
        QCOMPARE(fromRaw<TunnelProvider>("tmole"), std::nullopt);
        QVERIFY(TunnelState::active(quickUrl, 10, TunnelProvider::Cloudflared) !=
                TunnelState::active(quickUrl, 11, TunnelProvider::Cloudflared));
        QVERIFY(TunnelState::error("x") != TunnelState::error("y"));
        QVERIFY(TunnelState::connecting(TunnelProvider::Cloudflared) !=
                TunnelState::connecting(TunnelProvider::Tunnelmole));
    }

    // Only an https host on the provider's own domain counts. The api host is refused, yet a
    // tunnel URL later on the same line is found. A path after the host is dropped, and an
    // underscore in the host refuses the match.
    void findsPublicUrl_data() {
        QTest::addColumn<TunnelProvider>("provider");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("url");
        QTest::newRow("boxed banner") << TunnelProvider::Cloudflared
                                      << "2024-01-01T00:00:00Z INF |  " + quickUrl + "        |" << quickUrl;
        QTest::newRow("api host in an error is no tunnel")
            << TunnelProvider::Cloudflared
            << "ERR failed to request quick Tunnel: Post \"https://api.trycloudflare.com/tunnel\": dial tcp"
            << QString();
        QTest::newRow("tunnel after the api host")
            << TunnelProvider::Cloudflared << "https://api.trycloudflare.com then " + quickUrl << quickUrl;
        QTest::newRow("other service's domain") << TunnelProvider::Cloudflared << moleUrl << QString();
        QTest::newRow("plain http") << TunnelProvider::Tunnelmole << "http://k3x9.tunnelmole.net"
                                    << QString();
        QTest::newRow("mole with path")
            << TunnelProvider::Tunnelmole << moleUrl + "/index is forwarding to localhost:3000" << moleUrl;
        QTest::newRow("host with other characters")
            << TunnelProvider::Tunnelmole << "https://a_b.tunnelmole.net" << QString();
    }

    // findPublicUrl yields no value for no match; the empty string stands for that here.
    void findsPublicUrl() {
        QFETCH(TunnelProvider, provider);
        QFETCH(QString, line);
        QFETCH(QString, url);
        QCOMPARE(TunnelClient::findPublicUrl(provider, line).value_or(QString()), url);
    }

    // Paths with no blank or shell character go as they are. Otherwise the path is put in double
    // quotes, and $, backtick, " and backslash inside it get a backslash each, as the third row
    // shows.
    void commandLineQuotesOnlyWhatNeedsIt_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "/usr/local/bin/cloudflared"
                               << "/usr/local/bin/cloudflared tunnel --url http://localhost:3000";
        QTest::newRow("blank") << "/opt/my tools/cloudflared"
                               << "\"/opt/my tools/cloudflared\" tunnel --url http://localhost:3000";
        QTest::newRow("shell characters") << "/opt/$(x)`y`\"z\\/cloudflared"
                                          << "\"/opt/\\$(x)\\`y\\`\\\"z\\\\/cloudflared\" tunnel --url "
                                             "http://localhost:3000";
    }

    void commandLineQuotesOnlyWhatNeedsIt() {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(TunnelClient::commandLine(path, buildArguments(TunnelProvider::Cloudflared, 3000)),
                 expected);
    }

    // In the "both" row tmole is written first, yet Cloudflared is listed first: the list follows
    // the providers' own order, not which fakes exist first.
    void installedProvidersFromInteractiveLoginShell_data() {
        QTest::addColumn<QStringList>("fakes");
        QTest::addColumn<QList<TunnelProvider>>("installed");
        QTest::newRow("none") << QStringList() << QList<TunnelProvider>();
        QTest::newRow("tmole only") << QStringList({"tmole"})
                                    << QList<TunnelProvider>({TunnelProvider::Tunnelmole});
        QTest::newRow("both") << QStringList({"tmole", "cloudflared"})
                              << QList<TunnelProvider>(
                                     {TunnelProvider::Cloudflared, TunnelProvider::Tunnelmole});
    }

    void installedProvidersFromInteractiveLoginShell() {
        QFETCH(QStringList, fakes);
        QFETCH(QList<TunnelProvider>, installed);
        for (const QString &fake : fakes) {
            writeFake(fake, "exit 0");
        }
        TunnelManager manager;
        // The constructor does not wait for the look-up, so nothing is known yet.
        QVERIFY(manager.installedProviders().isEmpty());
        waitForInstalledProviders(manager);
        QCOMPARE(manager.installedProviders(), installed);
        // Found with the shell's look-up only, so no fake ran and "pids" is still empty.
        QVERIFY(fakePids().isEmpty()); // looked up, never run
    }

    // Each row gives a fake body and the distinct states it must produce. Bodies that should stay
    // active end with "exec sleep 1000", so the fake's own pid lives on after "finished".
    void clientRunsToItsEndState_data() {
        QTest::addColumn<TunnelProvider>("provider");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("states");
        const QString connectingCf = "connecting:cloudflared";
        const QString connectingMole = "connecting:tunnelmole";
        const QString noUrl = "error:Tunnel exited without providing URL";
        const QString activeCf = "active:" + quickUrl + ":cloudflared";
        const QString activeMole = "active:" + moleUrl + ":tunnelmole";
        // Cloudflared's URL is read from standard error; earlier lines on both streams are
        // ignored.
        QTest::newRow("url on standard error after noise")
            << TunnelProvider::Cloudflared
            << "echo 'starting' >&2; echo 'noise on stdout'; sleep 0.2; echo 'INF |  " + quickUrl +
                   "  |' >&2; finished; exec sleep 1000"
            << QStringList({connectingCf, activeCf});
        // Tunnelmole's URL is read from standard output, with text after the URL on the same line.
        QTest::newRow("url on standard output after noise")
            << TunnelProvider::Tunnelmole
            << "echo 'Your Tunnelmole URLs are below'; echo 'noise' >&2; echo '" + moleUrl +
                   " is forwarding to localhost:3000'; finished; exec sleep 1000"
            << QStringList({connectingMole, activeMole});
        // A Cloudflared URL on standard output is never taken; the end without one is an error.
        QTest::newRow("cloudflared url on the wrong stream")
            << TunnelProvider::Cloudflared << "echo '" + quickUrl + "'; sleep 0.3; finished"
            << QStringList({connectingCf, noUrl});
        QTest::newRow("tmole url on the wrong stream")
            << TunnelProvider::Tunnelmole << "echo '" + moleUrl + "' >&2; sleep 0.3; finished"
            << QStringList({connectingMole, noUrl});
        // A failing exit without a URL gives the same error text as a clean one.
        QTest::newRow("exit without url")
            << TunnelProvider::Tunnelmole << "echo 'cannot connect'; finished; exit 1"
            << QStringList({connectingMole, noUrl});
        QTest::newRow("api error line then exit")
            << TunnelProvider::Cloudflared
            << "echo 'ERR failed to request quick Tunnel: Post \"https://api.trycloudflare.com/tunnel\": "
               "dial tcp: lookup api.trycloudflare.com: no such host' >&2; finished; exit 1"
            << QStringList({connectingCf, noUrl});
        // Once active, the client's own end leads to idle, not to an error.
        QTest::newRow("url then exit")
            << TunnelProvider::Cloudflared << "echo '" + quickUrl + "' >&2; sleep 0.3; finished; exit 0"
            << QStringList({connectingCf, activeCf, "idle"});
        // A child left behind holds the pipes open: the client's exit comes before the end of its output.
        QTest::newRow("exit before end of output, no url")
            << TunnelProvider::Cloudflared << "sleep 1 & echo 'starting' >&2; finished; exit 0"
            << QStringList({connectingCf, noUrl});
        QTest::newRow("url, then exit before end of output")
            << TunnelProvider::Cloudflared
            << "sleep 1 & echo '" + quickUrl + "' >&2; sleep 0.3; finished; exit 0"
            << QStringList({connectingCf, activeCf, "idle"});
        // The last line without a line feed is still searched when the stream ends.
        QTest::newRow("url in an unterminated last line")
            << TunnelProvider::Tunnelmole << "printf '%s' '" + moleUrl + "'; finished"
            << QStringList({connectingMole, activeMole, "idle"});
        // The second URL changes nothing: the first stays.
        QTest::newRow("two urls keep the first")
            << TunnelProvider::Cloudflared
            << "echo '" + quickUrl +
                   "' >&2; sleep 0.2; echo 'https://second.trycloudflare.com' >&2; finished; exec sleep 1000"
            << QStringList({connectingCf, activeCf});
        // 3000 lines of 61 bytes, about 183 000 bytes, go to standard output, which Cloudflared's
        // search ignores. The script reaches its URL on standard error only if that stream is
        // still being drained.
        QTest::newRow("much output on the unread stream")
            << TunnelProvider::Cloudflared
            << "i=0; while [ $i -lt 3000 ]; do echo "
               "'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'; "
               "i=$((i+1)); done; echo '" +
                   quickUrl + "' >&2; finished; exec sleep 1000"
            << QStringList({connectingCf, activeCf});
    }

    // Starts a fake and waits for its states. Then it checks that nothing changes once all output
    // is in, and that the right arguments were passed. Finally it checks that stop goes to idle at
    // once and that every run of the fake ends.
    void clientRunsToItsEndState() {
        QFETCH(TunnelProvider, provider);
        QFETCH(QString, body);
        QFETCH(QStringList, states);
        writeFake(executableName(provider), body);
        TunnelManager manager;
        const QUuid id = QUuid::createUuid();
        StateRecorder recorder(manager, id);
        manager.startTunnel(id, 3000, provider);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.states, states, 20000);
        // A later line or the client's end changes nothing more: once the client has written all, what it
        // wrote is read on the next turns.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file("finished")), 20000);
        // Three event-loop turns let any output still pending be handled before the states are
        // compared again.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        QCOMPARE(recorder.states, states);
        const QString arguments = QString::fromUtf8(TestSandbox::readFile(file("arguments"))).trimmed();
        // The prologue stored "$@" joined by blanks, one line per run; a single run leaves one
        // line.
        QCOMPARE(arguments, buildArguments(provider, 3000).join(' '));
        manager.stopTunnel(id);
        // Stop sets idle at once, without waiting for the process.
        QCOMPARE(manager.state(id), TunnelState::idle());
        for (const qint32 pid : fakePids()) {
            // Identified while it may still run, so the later check is against this process and
            // not a pid reused since.
            const TestSandbox::Process fake = TestSandbox::identify(pid);
            QTRY_VERIFY_WITH_TIMEOUT(TestSandbox::isGone(fake), 20000);
        }
    }

    void clientNotFound_data() {
        QTest::addColumn<TunnelProvider>("provider");
        QTest::newRow("cloudflared") << TunnelProvider::Cloudflared;
        QTest::newRow("tmole") << TunnelProvider::Tunnelmole;
    }

    // No fake is written, so the look-up finds nothing and the state goes from connecting to
    // "<executable> not found".
    void clientNotFound() {
        QFETCH(TunnelProvider, provider);
        TunnelManager manager;
        const QUuid id = QUuid::createUuid();
        StateRecorder recorder(manager, id);
        manager.startTunnel(id, 3000, provider);
        const QString notFound = "error:" + executableName(provider) + " not found";
        QTRY_COMPARE_WITH_TIMEOUT(recorder.states, QStringList({"connecting:" + toRaw(provider), notFound}),
                                  20000);
        // A start from the error state starts a new client.
        writeFake(executableName(provider), "exit 0");
        manager.startTunnel(id, 3000, provider);
        // Exactly one run proves the new start reached a client this time.
        QTRY_COMPARE_WITH_TIMEOUT(fakePids().size(), 1, 20000);
    }

    void lookUpsDoNotWaitForTheShell() {
        // A start-up file that finishes only once the test lets it (or half a minute later): the answers
        // come after that, while the caller carries on.
        const QString zshrc = QDir::homePath() + "/.zshrc";
        const QByteArray original = TestSandbox::readFile(zshrc);
        const auto restore = qScopeGuard([&] { TestSandbox::writeFile(zshrc, original); });
        const QString marker = file("slow-start-up-done");
        const QString release = file("release-start-up");
        TestSandbox::writeFile(zshrc, original + "i=0; while [ ! -e \"" + release.toUtf8() +
                                          "\" ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done\n"
                                          "touch \"" +
                                          marker.toUtf8() + "\"\n");
        writeFake("cloudflared", "echo '" + quickUrl + "' >&2; exec sleep 1000");
        TunnelManager manager;
        const QUuid id = QUuid::createUuid();
        manager.startTunnel(id, 3000, TunnelProvider::Cloudflared);
        // The start returned while the shell was still held, so the start-up file has not
        // finished.
        QVERIFY(!QFile::exists(marker));
        QCOMPARE(manager.state(id), TunnelState::connecting(TunnelProvider::Cloudflared));
        // Releases the shell; both the client start and the installed list can now come in.
        TestSandbox::writeFile(release, {});
        QTRY_VERIFY_WITH_TIMEOUT(manager.state(id).isActive(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(manager.installedProviders(),
                                  QList<TunnelProvider>({TunnelProvider::Cloudflared}), 20000);
        // Both answers came only after the start-up file ran to its end.
        QVERIFY(QFile::exists(marker));
        manager.stopTunnel(id);
    }

    void startWhileConnectingOrActiveStartsNothing() {
        // The one-second sleep keeps the tunnel connecting while the second start is made.
        writeFake("cloudflared", "sleep 1; echo '" + quickUrl + "' >&2; exec sleep 1000");
        TunnelManager manager;
        const QUuid id = QUuid::createUuid();
        manager.startTunnel(id, 3000, TunnelProvider::Cloudflared);
        // Refused while connecting: the state still names Cloudflared and no Tunnelmole look-up
        // begins.
        manager.startTunnel(id, 3000, TunnelProvider::Tunnelmole);
        QCOMPARE(manager.state(id), TunnelState::connecting(TunnelProvider::Cloudflared));
        QTRY_VERIFY_WITH_TIMEOUT(manager.state(id).isActive(), 20000);
        // Pids of every process the sandbox saw started, used to tell whether the next start
        // spawned a shell.
        const auto running = [] {
            QList<qint64> pids;
            for (const TestSandbox::Process &process : TestSandbox::startedProcesses())
                pids << process.pid;
            return pids;
        };
        const QList<qint64> before = running();
        // A start begins at once with the look-up of its client in the login shell: no shell came.
        manager.startTunnel(id, 3000, TunnelProvider::Cloudflared);
        for (const qint64 pid : running())
            QVERIFY(before.contains(pid));
        // One run in all: neither repeated start reached a client.
        QCOMPARE(fakePids().size(), 1);
        QVERIFY(manager.state(id).isActive());
        manager.stopTunnel(id);
    }

    void stopDuringLookUpStartsNoClient() {
        writeFake("cloudflared", "echo '" + quickUrl + "' >&2; exec sleep 1000");
        TunnelManager manager;
        const QUuid id = QUuid::createUuid();
        // Stopped before the look-up answers; the answer must then start nothing.
        manager.startTunnel(id, 3000, TunnelProvider::Cloudflared);
        manager.stopTunnel(id);
        QCOMPARE(manager.state(id), TunnelState::idle());
        // A tunnel started after it: once its client runs, the stopped one's look-up has answered too.
        const QUuid later = QUuid::createUuid();
        manager.startTunnel(later, 4000, TunnelProvider::Cloudflared);
        QTRY_VERIFY_WITH_TIMEOUT(manager.state(later).isActive(), 20000);
        // The only run recorded is the later tunnel's, so the stopped one started no client.
        QCOMPARE(fakePids(), QList<qint32>{manager.state(later).pid});
        QCOMPARE(manager.state(id), TunnelState::idle());
        manager.stopTunnel(later);
    }

    // Stopping an id with no tunnel adds an idle entry and emits once. An id never touched also
    // reads idle, but without an entry.
    void stoppingWithoutTunnelCreatesIdleEntry() {
        TunnelManager manager;
        QSignalSpy changed(&manager, &TunnelManager::tunnelStatesChanged);
        const QUuid id = QUuid::createUuid();
        manager.stopTunnel(id);
        QCOMPARE(changed.size(), 1);
        QVERIFY(manager.tunnelStates().contains(id));
        QCOMPARE(manager.state(id), TunnelState::idle());
        QCOMPARE(manager.state(QUuid::createUuid()), TunnelState::idle());
    }

    void oldClientEndingLeavesNewerTunnelAlone() {
        // Each run prints its own URL; on SIGTERM it notes it and ends 1.5 seconds later.
        writeFake("cloudflared",
                  "n=$(wc -l < \"" + m_fakes +
                      "/pids\" | tr -d ' ')\n"
                      "trap 'touch \"" +
                      m_fakes +
                      "/term-'$n'\"; ending=1' TERM\n"
                      "echo \"https://run-$n.trycloudflare.com\" >&2\n"
                      "i=0\n"
                      "while [ $i -lt 15 ]; do [ -n \"$ending\" ] && i=$((i+1)); sleep 0.1; done");
        TunnelManager manager;
        const QUuid id = QUuid::createUuid();
        manager.startTunnel(id, 3000, TunnelProvider::Cloudflared);
        QTRY_COMPARE_WITH_TIMEOUT(manager.state(id).url, "https://run-1.trycloudflare.com", 20000);
        const TestSandbox::Process firstRun = TestSandbox::identify(fakePids().value(0));
        // Idle at once, although the first run keeps running for 1.5 seconds more.
        manager.stopTunnel(id);
        QCOMPARE(manager.state(id), TunnelState::idle());
        manager.startTunnel(id, 3000, TunnelProvider::Cloudflared);
        // Started while the first run still lives, under the same id.
        QTRY_COMPARE_WITH_TIMEOUT(manager.state(id).url, "https://run-2.trycloudflare.com", 20000);
        QTRY_VERIFY_WITH_TIMEOUT(TestSandbox::isGone(firstRun), 20000);
        // The old client's end has been taken in once its object is gone: only the newer one's is left.
        QTRY_COMPARE_WITH_TIMEOUT(manager.findChildren<TunnelClient *>().size(), 1, 20000);
        QCOMPARE(manager.state(id).url, "https://run-2.trycloudflare.com");
        // The newer client is still followed: quitting reaches it.
        manager.stopAllTunnels();
        QCOMPARE(manager.state(id), TunnelState::idle());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file("term-2")), 20000);
    }

    // Quitting sends SIGTERM to every client's tree and waits for them: one that ignores it is killed
    // before the manager is done, as is what it started.
    void quitEndsEveryClientAlsoOneThatIgnoresTerm() {
        // The stubborn fake records its pid and only appends "term" on SIGTERM, looping on. The
        // polite one becomes a sleep that SIGTERM ends.
        writeFake("tmole", "echo $$ > \"" + m_fakes + "/stubborn\"\ntrap 'echo term >> \"" + m_fakes +
                               "/terms\"' TERM\necho '" + moleUrl + "'\nwhile true; do sleep 0.1; done");
        writeFake("cloudflared", "echo '" + quickUrl + "' >&2; exec sleep 1000");
        TunnelManager manager;
        const QUuid stubborn = QUuid::createUuid();
        const QUuid polite = QUuid::createUuid();
        manager.startTunnel(stubborn, 3000, TunnelProvider::Tunnelmole);
        manager.startTunnel(polite, 4000, TunnelProvider::Cloudflared);
        QTRY_VERIFY_WITH_TIMEOUT(manager.state(stubborn).isActive() && manager.state(polite).isActive(),
                                 20000);
        // Identified while both run, so the checks below cannot be fooled by a pid reused later.
        const TestSandbox::Process politeClient = TestSandbox::identify(manager.state(polite).pid);
        const TestSandbox::Process stubbornClient = TestSandbox::identify(manager.state(stubborn).pid);
        manager.stopAllTunnels();
        QCOMPARE(manager.state(stubborn), TunnelState::idle());
        QCOMPARE(manager.state(polite), TunnelState::idle());
        // Exactly one "term" line is there by the time stopAllTunnels returns: one SIGTERM reached
        // the stubborn client, and its trap had run.
        QCOMPARE(TestSandbox::readFile(file("terms")), QByteArray("term\n"));
        // Killed by then; the kernel may take a moment to say so.
        QTRY_VERIFY2_WITH_TIMEOUT(TestSandbox::isGone(stubbornClient),
                                  processStatus(stubbornClient.pid).constData(), 5000);
        QTRY_VERIFY2_WITH_TIMEOUT(TestSandbox::isGone(politeClient),
                                  processStatus(politeClient.pid).constData(), 20000);
    }

    // A client recorded by an application that has ended, still running under its id and start time, is
    // stopped when the next manager is made; one whose id now names another process, or whose
    // application still runs, is left alone.
    void leftoverClientsAreStoppedAtStart_data() {
        // applicationEnded says who recorded the client, sameStartTime whether the record still
        // matches the live process, and stopped what the manager must do.
        QTest::addColumn<bool>("applicationEnded");
        QTest::addColumn<bool>("sameStartTime");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("left by an ended application") << true << true << true;
        QTest::newRow("id since given to another process") << true << false << false;
        QTest::newRow("application still running") << false << true << false;
    }

    void leftoverClientsAreStoppedAtStart() {
        QFETCH(bool, applicationEnded);
        QFETCH(bool, sameStartTime);
        QFETCH(bool, stopped);
        // The helper program records the client and exits with 0, so the record belongs to an
        // application that has ended.
        const auto recordByEndedApplication = [](const TestSandbox::Process &client) {
            QCOMPARE(QProcess::execute(TOLVIN_RECORD_TUNNEL_CLIENT,
                                       {QString::number(client.pid), QString::number(client.startTime)}),
                     0);
        };
        // Stopped in every case: once it has gone, the other one would have had its signal too.
        HeldProcess control;
        // Recorded as left by an ended application in every row. Its end shows the manager's
        // start-up sweep has run, so the leftover's fate is settled by then.
        const TestSandbox::Process controlClient = TestSandbox::identify(control.pid());
        recordByEndedApplication(controlClient);
        HeldProcess leftover;
        TestSandbox::Process client = TestSandbox::identify(leftover.pid());
        if (!sameStartTime)
            client.startTime -= 1;
        if (applicationEnded)
            recordByEndedApplication(client);
        else
            TunnelClientRegistry::record({pid_t(client.pid), quint64(client.startTime)});
        // Removes the record with the same pid and start time it was recorded under, whatever the
        // row.
        const auto forget = qScopeGuard([&] {
            TunnelClientRegistry::forget({pid_t(client.pid), quint64(client.startTime)});
        });

        TunnelManager manager;
        QTRY_VERIFY_WITH_TIMEOUT(TestSandbox::isGone(controlClient), 10000);
        QCOMPARE(TestSandbox::isGone(TestSandbox::identify(leftover.pid())), stopped);
    }

    // The client notes the signals it gets: a stop's would come before the test's own, sent afterwards.
    void destroyingTheManagerStopsNoClient() {
        const QString signalled = file("signals");
        // The trap on TERM appends "term" and exits; the one on WINCH appends "winch" and goes on.
        writeFake("cloudflared", "trap 'echo term >> \"" + signalled +
                                     "\"; exit' TERM\ntrap 'echo winch >> \"" + signalled +
                                     "\"' WINCH\necho '" + quickUrl + "' >&2\nwhile :; do sleep 0.1; done");
        auto manager = std::make_unique<TunnelManager>();
        const QUuid id = QUuid::createUuid();
        manager->startTunnel(id, 3000, TunnelProvider::Cloudflared);
        QTRY_VERIFY_WITH_TIMEOUT(manager->state(id).isActive(), 20000);
        const qint32 pid = manager->state(id).pid;
        // Destroys the manager while its client is active.
        manager.reset();
        QCOMPARE(::kill(pid, SIGWINCH), 0);
        // Only "winch": no SIGTERM came from the manager's destruction before the test's own
        // signal.
        QTRY_COMPARE_WITH_TIMEOUT(TestSandbox::readFile(signalled), QByteArray("winch\n"), 20000);
        QVERIFY(!TestSandbox::isGone(TestSandbox::identify(pid)));
    }

    // A line is kept up to 64 KiB: a URL further into it is dropped with the rest, so a line never holds
    // more than that; the next line is read whole again.
    void longLineIsCutAtItsCap() {
        const QString lost = QStringLiteral("https://lost-in-the-line.tunnelmole.net");
        // The x's have no line feed, so the echoed URL ends the same line after 70 000 bytes, past
        // the 64 KiB (65 536 bytes) cap. The next line holds moleUrl alone.
        writeFake("tmole", "head -c 70000 /dev/zero | tr '\\0' x\necho " + lost + "\necho " + moleUrl +
                               "\nsleep 1000");
        TunnelManager manager;
        waitForInstalledProviders(manager);
        const QUuid id = QUuid::createUuid();
        manager.startTunnel(id, 3000, TunnelProvider::Tunnelmole);
        QTRY_VERIFY_WITH_TIMEOUT(manager.state(id).isActive(), 20000);
        QCOMPARE(manager.state(id).url, moleUrl);
    }

    // 60 MB without a line feed before the URL: the reader keeps only the start of the line and never
    // searches it again, so the URL that follows still gets through.
    void endlessLineBeforeTheUrl() {
        // 60 000 000 bytes with no line feed, then "written" is touched, then an empty line and
        // the URL on a line of its own.
        writeFake("tmole", "head -c 60000000 /dev/zero | tr '\\0' x\ntouch \"" + file("written") +
                               "\"\necho\necho " + moleUrl + "\nsleep 1000");
        TunnelManager manager;
        waitForInstalledProviders(manager);
        const QUuid id = QUuid::createUuid();
        manager.startTunnel(id, 3000, TunnelProvider::Tunnelmole);
        // The fake blocks on the pipe until the reader takes its output, so this may take long.
        // The two-minute limit covers the reading too.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file("written")), 120000);
        // Measures from the end of the long line to the active state, and logs the result.
        QElapsedTimer sinceWritten;
        sinceWritten.start();
        QTRY_COMPARE_WITH_TIMEOUT(manager.state(id).url, moleUrl, 20000);
        qInfo("active %lld ms after the long line was written", sinceWritten.elapsed());
    }
};

TOLVIN_TEST_MAIN(TestTunnelManager)
#include "tst_TunnelManager.moc"
