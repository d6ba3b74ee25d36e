/*
 * Tests how the current DesktopLauncher reveals a file, opens a folder and starts programs,
 * against a private dbus-daemon and a recording xdg-open script placed first on PATH. When a
 * FakeFileManager is registered under the file manager's name, the launcher's bus call should
 * reach it and start nothing else. When the name is free, one xdg-open call on the folder is
 * expected. Spying on the default NotificationCenter checks that outsideApplicationOpened is
 * posted once for each program that started and never for one that could not start. init clears
 * the log and the recorded calls, so each row sees only its own requests.
 */
#include "TestSandbox.h"

#include "Extensions/NotificationCenter.h"
#include "Platform/DesktopLauncher.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>

namespace {

// Used as the service name, and also as the interface name in earlierBusRepliesHandled's call.
const QString fileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString fileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

// Stands in for the desktop's file manager on the test's own session bus and records what it was asked.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // Each entry is the method name, the URIs joined by spaces, a space and the startup id. An
    // empty startup id therefore leaves a trailing space, which the expected strings in
    // asksTheFileManager_data keep.
    QStringList calls;

public Q_SLOTS:
    // ExportAllSlots exports these slots under their own names, so they must spell the D-Bus
    // method names exactly.
    void ShowItems(const QStringList &uris, const QString &startupId) {
        calls.append(QStringLiteral("ShowItems ") + uris.join(' ') + ' ' + startupId);
    }
    void ShowFolders(const QStringList &uris, const QString &startupId) {
        calls.append(QStringLiteral("ShowFolders ") + uris.join(' ') + ' ' + startupId);
    }
};

} // namespace

// The system's launcher asks the file manager over a real session bus (a private dbus-daemon) and falls
// back to xdg-open on the folder; xdg-open is a recording script first on PATH.
class TestDesktopLauncher : public QObject {
    Q_OBJECT

private:
    // Runs in the foreground for the whole test case and is killed in cleanupTestCase.
    QProcess m_bus;
    FakeFileManager m_fileManager;
    // The script appends one line per call. init removes the file, so a missing log means no call.
    QString m_xdgOpenLog;
    // An empty folder: alone on PATH it makes xdg-open unfindable, and a path inside it names a
    // program that cannot exist.
    QString m_emptyBin;
    // The space in the name forces URIs to be percent-encoded and checks that xdg-open receives
    // the path as given.
    QString m_folder;
    QString m_file;

    // A missing log reads as an empty array, so "never called" compares equal to QByteArray().
    QByteArray xdgOpenCalls() const {
        return QFile::exists(m_xdgOpenLog) ? TestSandbox::readFile(m_xdgOpenLog) : QByteArray();
    }

    // Replies come back in the order of the calls: once a call made now has its answer, every answer to
    // an earlier call has been handled too.
    static bool earlierBusRepliesHandled() {
        // Goes to the same name the launcher uses. With no owner on this bus, the daemon answers
        // with an error, which still finishes the watcher. With the fake registered, this probe
        // itself adds a "ShowFolders" entry, but only after the calls were compared.
        QDBusMessage call = QDBusMessage::createMethodCall(fileManagerService, fileManagerPath,
                                                           fileManagerService, QStringLiteral("ShowFolders"));
        call << QStringList() << QString();
        QDBusPendingCallWatcher watcher(QDBusConnection::sessionBus().asyncCall(call));
        QSignalSpy answered(&watcher, &QDBusPendingCallWatcher::finished);
        // False only if no answer arrives within 20 s.
        return answered.wait(20000);
    }

    // Counts only posts whose first argument is outsideApplicationOpened; other notifications
    // posted meanwhile are ignored.
    static int handOffs(const QSignalSpy &posted) {
        int count = 0;
        for (const QList<QVariant> &arguments : posted)
            count += arguments.at(0).toString() == NotificationName::outsideApplicationOpened;
        return count;
    }

private Q_SLOTS:
    void initTestCase() {
        DesktopLauncher::setCurrent(nullptr);
        const QString root = TestSandbox::makeFolder(QStringLiteral("launcher"));
        // A bus of our own that activates nothing, so no real file manager can answer.
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                     QStringLiteral("--config-file=") + TestSandbox::sessionBusConfig()});
        QVERIFY(m_bus.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 20000);
        // Must be set before the first use of QDBusConnection::sessionBus(). Otherwise the
        // connection would already point at the user's session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.readLine().trimmed());
        QVERIFY(QDBusConnection::sessionBus().isConnected());

        const QString bin = root + QStringLiteral("/bin");
        m_xdgOpenLog = root + QStringLiteral("/xdg-open.log");
        // The script appends its arguments, joined by single spaces through "$*", as one line to
        // the log.
        TestSandbox::writeExecutable(
            bin + QStringLiteral("/xdg-open"),
            ("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + m_xdgOpenLog + "'\n").toUtf8());
        // Prepended so this script is found before any installed xdg-open.
        qputenv("PATH", bin.toUtf8() + ':' + qgetenv("PATH"));
        m_emptyBin = TestSandbox::makeFolder(QStringLiteral("launcher/empty-bin"));

        m_folder = root + QStringLiteral("/data folder");
        m_file = m_folder + QStringLiteral("/environments.json");
        TestSandbox::writeFile(m_file, "[]");
    }

    void cleanupTestCase() {
        // Waiting after the kill makes sure the daemon has exited before the test process ends.
        m_bus.kill();
        m_bus.waitForFinished();
    }

    void init() {
        QFile::remove(m_xdgOpenLog);
        m_fileManager.calls.clear();
    }

    void asksTheFileManager_data() {
        QTest::addColumn<bool>("reveal");
        QTest::addColumn<QString>("call");
        QTest::newRow("file selected in its folder")
            << true << QStringLiteral("ShowItems file://%1/environments.json ");
        QTest::newRow("folder") << false << QStringLiteral("ShowFolders file://%1 ");
    }

    void asksTheFileManager() {
        QFETCH(bool, reveal);
        QFETCH(QString, call);
        QDBusConnection bus = QDBusConnection::sessionBus();
        // The object is exported before the name is taken, so a call reaching the name finds the
        // slots. Both are released at the end, which the next test's precondition relies on.
        QVERIFY(bus.registerObject(fileManagerPath, &m_fileManager, QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(fileManagerService));
        QSignalSpy posted(NotificationCenter::defaultCenter(), &NotificationCenter::posted);
        if (reveal)
            DesktopLauncher::current().revealFile(m_file);
        else
            DesktopLauncher::current().openFolder(m_folder);
        QTRY_COMPARE_WITH_TIMEOUT(
            m_fileManager.calls,
            QStringList{call.arg(QString::fromLatin1(QUrl::toPercentEncoding(m_folder, "/")))}, 20000);
        // A successful answer starts nothing else: once it is taken in, and whatever it started has ended.
        QVERIFY(earlierBusRepliesHandled());
        QCOMPARE(handOffs(posted), 1);
        QVERIFY(TestSandbox::waitForStartedProcessesToEnd({m_bus.processId()}));
        // Checked only after started processes have ended, so an empty log means no fallback ran.
        QCOMPARE(xdgOpenCalls(), QByteArray());
        bus.unregisterService(fileManagerService);
        bus.unregisterObject(fileManagerPath);
    }

    void withoutFileManagerOpensTheFolder_data() {
        QTest::addColumn<bool>("reveal");
        QTest::newRow("file") << true;
        QTest::newRow("folder") << false;
    }

    void withoutFileManagerOpensTheFolder() {
        QFETCH(bool, reveal);
        // The name was released by asksTheFileManager, so the launcher's call fails and it falls
        // back.
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(fileManagerService));
        if (reveal)
            DesktopLauncher::current().revealFile(m_file);
        else
            DesktopLauncher::current().openFolder(m_folder);
        // Even the reveal row opens only the folder. The line ends with printf's newline.
        QTRY_COMPARE_WITH_TIMEOUT(xdgOpenCalls(), m_folder.toUtf8() + '\n', 20000);
        QCOMPARE(m_fileManager.calls, QStringList());
    }

    // The popover makes way only for a program that was started: one that could not be started leaves
    // it on the screen.
    void announcesOnlyWhatStarted_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("withXdgOpen");
        QTest::addColumn<int>("expected");
        // expected is the number of outsideApplicationOpened posts; the rows run with no file
        // manager on the bus.
        QTest::newRow("program started") << QStringLiteral("program") << true << 1;
        QTest::newRow("program missing") << QStringLiteral("missing program") << true << 0;
        QTest::newRow("folder through xdg-open") << QStringLiteral("folder") << true << 1;
        QTest::newRow("folder without xdg-open") << QStringLiteral("folder") << false << 0;
        QTest::newRow("file without xdg-open") << QStringLiteral("file") << false << 0;
    }

    void announcesOnlyWhatStarted() {
        QFETCH(QString, action);
        QFETCH(bool, withXdgOpen);
        QFETCH(int, expected);
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(fileManagerService));
        const QByteArray path = qgetenv("PATH");
        // PATH is restored on every exit, including a failed check, so later rows still find the
        // recording script.
        const auto restorePath = qScopeGuard([&path] { qputenv("PATH", path); });
        if (!withXdgOpen)
            qputenv("PATH", m_emptyBin.toUtf8());
        QSignalSpy posted(NotificationCenter::defaultCenter(), &NotificationCenter::posted);
        DesktopLauncher &launcher = DesktopLauncher::current();
        if (action == QLatin1String("program"))
            launcher.startDetached(QStringLiteral("/bin/sh"),
                                   {QStringLiteral("-c"), QStringLiteral("exit 0")}, {});
        else if (action == QLatin1String("missing program"))
            launcher.startDetached(m_emptyBin + QStringLiteral("/no-such-program"), {}, {});
        else if (action == QLatin1String("folder"))
            launcher.openFolder(m_folder);
        else
            launcher.revealFile(m_file);
        // Lets the error reply and any fallback it triggers be handled before the posts are
        // counted.
        QVERIFY(earlierBusRepliesHandled());
        QCOMPARE(handOffs(posted), expected);
        // Only the folder row with xdg-open checks the log; the rows without it expect no post at
        // all.
        if (withXdgOpen && action == QLatin1String("folder"))
            QTRY_COMPARE_WITH_TIMEOUT(xdgOpenCalls(), m_folder.toUtf8() + '\n', 20000);
    }
};

TOLVIN_TEST_MAIN(TestDesktopLauncher)
#include "tst_DesktopLauncher.moc"
