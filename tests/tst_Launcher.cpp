#include "TestSandbox.h"

#include "Platform/SingleInstanceLock.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <atomic>
#include <csignal>
#include <memory>
#include <thread>

namespace {

const QString appIdentifier = QStringLiteral("com.tolvin.app");

// A lock_holder process keeping the lock of a bundle identifier until it is released.
class LockHolder {
public:
    // Starts the holder; program, when given, is started by the holder as its child.
    explicit LockHolder(const QString &bundleIdentifier, const QStringList &program = {}) {
        m_process.start(QStringLiteral(TOLVIN_LOCK_HOLDER), QStringList{bundleIdentifier} + program);
    }
    ~LockHolder() { release(); }

    // Waits until the lock is taken; the child's process id, or 0.
    qint64 waitUntilHeld() {
        if (!m_process.waitForReadyRead(10000)) {
            return -1;
        }
        const QList<QByteArray> words = m_process.readLine().trimmed().split(' ');
        return words.size() == 2 && words.first() == "held" ? words.last().toLongLong() : -1;
    }

    qint64 pid() const { return m_process.processId(); }

    // Ends the holder: it leaves when its standard input closes.
    bool release() {
        if (m_process.state() == QProcess::NotRunning) {
            return true;
        }
        m_process.closeWriteChannel();
        return m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
};

struct Run {
    int exitCode = -1;
    QByteArray output; // standard output and error together
};

// Runs a program to its end, with the environment changed by the given variables.
Run runToEnd(const QString &program, const QStringList &arguments,
             const QList<std::pair<QString, QString>> &variables = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto &[name, value] : variables) {
        environment.insert(name, value);
    }
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitCode(), process.readAll()};
}

} // namespace

// The single-instance lock between real processes, the application's second instance, and the real
// tolvin-launcher program started against throw-away data folders.
class TestLauncher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lockIsHeldWhileItsHolderRuns() {
        const QString identifier = QStringLiteral("com.example.held");
        QVERIFY(!SingleInstanceLock::isHeld(identifier));

        auto holder = std::make_unique<LockHolder>(identifier);
        QCOMPARE(holder->waitUntilHeld(), 0);
        QVERIFY(SingleInstanceLock::isHeld(identifier));
        QVERIFY(!SingleInstanceLock::isHeld(QStringLiteral("com.example.other")));
        SingleInstanceLock second(identifier);
        QCOMPARE(second.tryAcquire(), SingleInstanceLock::Result::HeldByAnother);
        // Asking does not take the lock away from its holder.
        QVERIFY(SingleInstanceLock::isHeld(identifier));

        QVERIFY(holder->release());
        QVERIFY(!SingleInstanceLock::isHeld(identifier));
        QCOMPARE(second.tryAcquire(), SingleInstanceLock::Result::Acquired);
        QVERIFY(SingleInstanceLock::isHeld(identifier));
        LockHolder third(identifier);
        QCOMPARE(third.waitUntilHeld(), -1); // the holder cannot take it and ends
    }

    // Asking whether the lock is held (the launcher does) must never make an application starting at
    // that moment believe that another instance runs.
    void askingNeverKeepsTheLockFromItsTaker() {
        const QString identifier = QStringLiteral("com.example.asked");
        std::atomic<bool> stop = false;
        std::thread asker([&] {
            while (!stop) {
                SingleInstanceLock::isHeld(identifier);
            }
        });
        int refused = 0;
        for (int i = 0; i < 5000; ++i) {
            SingleInstanceLock lock(identifier);
            refused += lock.tryAcquire() != SingleInstanceLock::Result::Acquired;
        }
        stop = true;
        asker.join();
        QCOMPARE(refused, 0);
    }

    void lockEndsWithItsHolderNotWithItsChildren() {
        const QString identifier = QStringLiteral("com.example.parent");
        LockHolder holder(identifier, {QStringLiteral("sleep"), QStringLiteral("60")});
        const qint64 child = holder.waitUntilHeld();
        QVERIFY(child > 0);
        const TestSandbox::Process sleeper = TestSandbox::identify(child);
        QVERIFY(SingleInstanceLock::isHeld(identifier));
        QVERIFY(holder.release());
        QVERIFY(!TestSandbox::isGone(sleeper));
        const bool held = SingleInstanceLock::isHeld(identifier);
        ::kill(static_cast<pid_t>(child), SIGKILL);
        QVERIFY(!held);
    }

    void lockFileIsNamedAfterTheIdentifier() {
        QCOMPARE(SingleInstanceLock::filePath(appIdentifier),
                 qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/com.tolvin.app.lock"));
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_RUNTIME_DIR");
        const QString withoutRuntime = SingleInstanceLock::filePath(appIdentifier);
        qputenv("XDG_RUNTIME_DIR", runtime);
        QCOMPARE(withoutRuntime, qEnvironmentVariable("TMPDIR") + QStringLiteral("/com.tolvin.app.lock"));
    }

    void secondApplicationInstanceEndsQuietly() {
        LockHolder running(appIdentifier);
        QCOMPARE(running.waitUntilHeld(), 0);
        const Run second = runToEnd(QStringLiteral(TOLVIN_APP), {});
        QCOMPARE(second.exitCode, 0);
        QCOMPARE(second.output, QByteArray());
        QVERIFY(SingleInstanceLock::isHeld(appIdentifier));
    }

    void launcher_data() {
        QTest::addColumn<QString>("exec");      // the Exec of the installed entry; "" for none
        QTest::addColumn<QString>("desktopId"); // the file name it is installed under
        QTest::addColumn<bool>("appRunning");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("started");

        const QString fake = QStringLiteral("<fake>");
        const QString id = QStringLiteral("com.tolvin.app.desktop");
        QTest::newRow("not running: starts the application") << fake << id << false << QStringList() << true;
        QTest::newRow("running: starts nothing") << fake << id << true << QStringList() << false;
        QTest::newRow("not installed") << QString() << id << false << QStringList() << false;
        QTest::newRow("entry under another desktop id")
            << fake << QStringLiteral("tolvin.desktop") << false << QStringList() << false;
        QTest::newRow("failing start ends it all the same")
            << QStringLiteral("/nonexistent/tolvin") << id << false << QStringList() << false;
        QTest::newRow("arguments ignored")
            << fake << id << false
            << QStringList{QStringLiteral("--help"), QStringLiteral("-platform"), QStringLiteral("xcb"),
                           QStringLiteral("%f")}
            << true;
    }

    void launcher() {
        QFETCH(QString, exec);
        QFETCH(QString, desktopId);
        QFETCH(bool, appRunning);
        QFETCH(QStringList, arguments);
        QFETCH(bool, started);

        const QString root = TestSandbox::makeFolder(QStringLiteral("launcher"));
        const QString record = root + QStringLiteral("/ran");
        const QString script = root + QStringLiteral("/fake app");
        // The fake application writes its argument count and arguments, one a line.
        TestSandbox::writeExecutable(script, ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record +
                                              ".part' && mv '" + record + ".part' '" + record + "'\n")
                                                 .toUtf8());
        const QString dataHome = root + QStringLiteral("/data");
        if (!exec.isEmpty()) {
            const QString execLine = exec == u"<fake>" ? u'"' + script + u'"' : exec;
            TestSandbox::writeFile(
                dataHome + QStringLiteral("/applications/") + desktopId,
                ("[Desktop Entry]\nType=Application\nName=Tolvin\nExec=" + execLine + '\n').toUtf8());
        }
        std::unique_ptr<LockHolder> running;
        if (appRunning) {
            running = std::make_unique<LockHolder>(appIdentifier);
            QCOMPARE(running->waitUntilHeld(), 0);
        }

        const Run launcher = runToEnd(QStringLiteral(TOLVIN_LAUNCHER), arguments,
                                      {{QStringLiteral("XDG_DATA_HOME"), dataHome},
                                       {QStringLiteral("XDG_DATA_DIRS"), root + QStringLiteral("/none")}});
        QCOMPARE(launcher.exitCode, 0);
        QCOMPARE(launcher.output, QByteArray());
        if (started) {
            // Started alone: no argument of the launcher reaches the application.
            QTRY_COMPARE_WITH_TIMEOUT(TestSandbox::readFile(record), QByteArray("0\n"), 20000);
        } else {
            // What the launcher started would have written its record by the time it ends.
            QVERIFY(TestSandbox::waitForStartedProcessesToEnd({running ? running->pid() : 0}));
            QVERIFY(!QFile::exists(record));
        }
    }

    // The entry the project installs, found by the launcher, starts the program "tolvin" on PATH.
    void launcherStartsTheInstalledEntry() {
        const QString root = TestSandbox::makeFolder(QStringLiteral("installed"));
        const QString record = root + QStringLiteral("/ran");
        TestSandbox::writeExecutable(root + QStringLiteral("/bin/tolvin"),
                                     ("#!/bin/sh\necho started > '" + record + "'\n").toUtf8());
        QDir().mkpath(root + QStringLiteral("/data/applications"));
        QVERIFY(QFile::copy(QStringLiteral(TOLVIN_DESKTOP_ENTRY),
                            root + QStringLiteral("/data/applications/com.tolvin.app.desktop")));

        const Run launcher = runToEnd(
            QStringLiteral(TOLVIN_LAUNCHER), {},
            {{QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data")},
             {QStringLiteral("XDG_DATA_DIRS"), root + QStringLiteral("/none")},
             {QStringLiteral("PATH"), root + QStringLiteral("/bin:") + qEnvironmentVariable("PATH")}});
        QCOMPARE(launcher.exitCode, 0);
        QTRY_COMPARE_WITH_TIMEOUT(TestSandbox::readFile(record), QByteArray("started\n"), 20000);
    }
};

TOLVIN_TEST_MAIN(TestLauncher)
#include "tst_Launcher.moc"
