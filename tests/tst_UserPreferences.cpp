/*
 * Tests that the launch-at-login preference is kept as an autostart desktop entry inside the
 * sandbox's config folder. init deletes the autostart folder before each test, so every test
 * starts with no entry. Tests either write entries directly or go through UserPreferences. They
 * capture stdout to check that success prints nothing and failure prints exactly one line, and
 * they swap PATH for a moment to choose which program the entry starts. A last test checks the
 * shown version against the build file.
 */
#include "TestSandbox.h"

#include "Platform/LoginItem.h"
#include "Services/AppConstants.h"
#include "Services/UserPreferences.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

class TestUserPreferences : public QObject {
    Q_OBJECT

private:
    // Removes the autostart folder, whether it is a folder or a file.
    static void clearEntry() {
        // The entry's parent is the autostart folder. Both removals run because a test may leave a
        // plain file where the folder belongs.
        const QString folder = QFileInfo(LoginItem::entryPath()).absolutePath();
        QDir(folder).removeRecursively();
        QFile::remove(folder);
    }

private Q_SLOTS:
    // Runs before every test function and every data row, so a file or folder planted by
    // printsFailureLine cannot leak into the next case.
    void init() { clearEntry(); }

    void entryLiesInSandboxConfigFolder() {
        QCOMPARE(LoginItem::entryPath(),
                 qEnvironmentVariable("XDG_CONFIG_HOME") + "/autostart/com.tolvin.app.desktop");
        // Makes sure no test touches the real user's autostart folder.
        QVERIFY(LoginItem::entryPath().startsWith(TestSandbox::root() + '/'));
    }

    void enableReadDisable() {
        UserPreferences &preferences = UserPreferences::shared();
        QVERIFY(!preferences.launchAtLoginIsEnabled());

        // With no tolvin on the search path (as on a machine where it is installed), the entry starts
        // the running program.
        const QByteArray path = qgetenv("PATH");
        // An empty folder as PATH means no installed program can be found. PATH is restored right
        // after the call, before any check can end the test with PATH still changed.
        qputenv("PATH", QFile::encodeName(TestSandbox::makeFolder("empty-bin")));
        QByteArray printed = TestSandbox::captureStdout([&] { preferences.setLaunchAtLoginIsEnabled(true); });
        qputenv("PATH", path);
        // Empty output means success, since every failure prints a line.
        QCOMPARE(printed, QByteArray());
        QVERIFY(preferences.launchAtLoginIsEnabled());
        const QByteArray entry = TestSandbox::readFile(LoginItem::entryPath());
        QVERIFY(entry.startsWith("[Desktop Entry]\nType=Application\n"));
        QVERIFY(entry.contains("\nExec=\"" + QFile::encodeName(QCoreApplication::applicationFilePath()) +
                               "\"\n"));

        // Setting the current value again registers again.
        printed = TestSandbox::captureStdout([&] { preferences.setLaunchAtLoginIsEnabled(true); });
        QCOMPARE(printed, QByteArray());
        QVERIFY(preferences.launchAtLoginIsEnabled());

        // Disabling deletes the entry file rather than writing a switched-off entry.
        printed = TestSandbox::captureStdout([&] { preferences.setLaunchAtLoginIsEnabled(false); });
        QCOMPARE(printed, QByteArray());
        QVERIFY(!QFile::exists(LoginItem::entryPath()));
        QVERIFY(!preferences.launchAtLoginIsEnabled());

        // Disabling when no entry exists still succeeds without printing.
        printed = TestSandbox::captureStdout([&] { preferences.setLaunchAtLoginIsEnabled(false); });
        QCOMPARE(printed, QByteArray());
    }

    // An entry for a build tree would break once the tree is removed: the installed program goes first.
    void entryStartsTheInstalledProgram() {
        const QString bin = TestSandbox::makeFolder("bin");
        TestSandbox::writeExecutable(bin + "/tolvin", "#!/bin/sh\n");
        const QByteArray path = qgetenv("PATH");
        // Putting the sandbox folder first makes its executable the one found. Only its path ends
        // up in Exec, so a bare shebang is enough.
        qputenv("PATH", QFile::encodeName(bin) + ':' + path);
        QString error;
        const bool registered = LoginItem::registerApp(&error);
        // Restored before QVERIFY2, which returns early on failure.
        qputenv("PATH", path);
        QVERIFY2(registered, qPrintable(error));
        QVERIFY(TestSandbox::readFile(LoginItem::entryPath())
                    .contains("\nExec=\"" + QFile::encodeName(bin) + "/tolvin\"\n"));
    }

    void readsOnlyActiveEntries_data() {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<bool>("enabled");
        const QByteArray head = "[Desktop Entry]\nType=Application\nName=Tolvin\nExec=/opt/tolvin\n";
        QTest::newRow("plain") << head << true;
        QTest::newRow("switched on") << head + "X-GNOME-Autostart-enabled=true\n" << true;
        QTest::newRow("switched off") << head + "X-GNOME-Autostart-enabled=false\n" << false;
        QTest::newRow("hidden") << head + "Hidden=true\n" << false;
        // Hidden is honoured only inside the [Desktop Entry] group, so the same key in an action
        // group leaves the entry active.
        QTest::newRow("hidden in another group") << head + "[Desktop Action x]\nHidden=true\n" << true;
        QTest::newRow("not an application")
            << QByteArray("[Desktop Entry]\nType=Link\nExec=/opt/tolvin\n") << false;
        QTest::newRow("no command") << QByteArray("[Desktop Entry]\nType=Application\n") << false;
        // An entry file that exists but is empty still reads as disabled.
        QTest::newRow("empty") << QByteArray() << false;
    }

    void readsOnlyActiveEntries() {
        QFETCH(QByteArray, entry);
        QFETCH(bool, enabled);
        TestSandbox::writeFile(LoginItem::entryPath(), entry);
        QCOMPARE(UserPreferences::shared().launchAtLoginIsEnabled(), enabled);
    }

    void printsFailureLine_data() {
        QTest::addColumn<bool>("enable");
        QTest::addColumn<QByteArray>("prefix");
        QTest::newRow("enable") << true << QByteArray("Failed to enable launch at login: ");
        QTest::newRow("disable") << false << QByteArray("Failed to disable launch at login: ");
    }

    // Enabling fails when the autostart folder is a file; disabling fails when the entry is a folder with
    // contents. Neither can be worked around by running as root.
    void printsFailureLine() {
        QFETCH(bool, enable);
        QFETCH(QByteArray, prefix);
        const QString path = LoginItem::entryPath();
        if (enable) {
            // A plain file where the autostart folder goes stops the folder from being created.
            TestSandbox::writeFile(QFileInfo(path).absolutePath(), "not a folder");
        } else {
            // Turns the entry path into a folder with a file inside, so it cannot be deleted as a
            // file.
            TestSandbox::writeFile(path + "/inside", "x");
        }
        const QByteArray printed =
            TestSandbox::captureStdout([&] { UserPreferences::shared().setLaunchAtLoginIsEnabled(enable); });
        QVERIFY2(printed.startsWith(prefix), printed.constData());
        QVERIFY(printed.endsWith('\n'));
        // Exactly one line, and the next check requires a reason after the prefix: the size must
        // exceed the prefix plus the newline.
        QCOMPARE(printed.count('\n'), 1);
        QVERIFY(printed.size() > prefix.size() + 1);
        // After either failure the preference reads as off: there is no entry, or the entry path
        // is a folder.
        QVERIFY(!UserPreferences::shared().launchAtLoginIsEnabled());
    }

    // The version shown is the one the project declares, as the build reads it from its CMakeLists.txt.
    void versionIsProjectVersion() {
        // The build file is found relative to the test sources. For example, "project(Tolvin
        // VERSION 1.4.2" captures 1.4.2, and the expected value is "v1.4.2".
        const QRegularExpressionMatch declared =
            QRegularExpression(QStringLiteral("project\\(Tolvin VERSION (\\d+\\.\\d+\\.\\d+)"))
                .match(QString::fromUtf8(
                    TestSandbox::readFile(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../CMakeLists.txt"))));
        QVERIFY(declared.hasMatch());
        QCOMPARE(AppConstants::currentVersion(), QStringLiteral("v") + declared.captured(1));
    }
};

TOLVIN_TEST_MAIN(TestUserPreferences)
#include "tst_UserPreferences.moc"
