/*
 * Runs the application in a real session on an environments file cut off partway through its first
 * record. It clicks the tray icon, checks that the popover shows an alert with the expected title,
 * then presses OK and checks that the alert goes while the popover stays shown.
 */
#include "AppFixture.h"
#include "RealSession.h"
#include "TestRecords.h"
#include "TestSandbox.h"

#include "App/AppDelegate.h"
#include "App/Popover.h"
#include "Services/EnvironmentStore.h"
#include "Views/ContentView.h"
#include "Views/Helpers/AlertOverlay.h"

#include <QSystemTrayIcon>
#include <QTest>

// An environments file that could not be read is told in the popover the tray icon opens, as a failed
// save is: a notice over the list that OK ends, the popover staying open.
class TestSessionUnreadableFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { RealSession::screenshotIfFailed(); }

    void noticeEndsWithOk() {
        QString path;
        {
            // The store exists only inside this block, so it is gone before its file is
            // overwritten with broken text.
            EnvironmentStore store;
            TestRecords::clear(store);
            store.add(TestRecords::environment(QStringLiteral("api")));
            path = store.storageURL();
        }
        // The JSON breaks off inside the first object, so reading the file fails when the fixture
        // starts.
        TestSandbox::writeFile(path, "[{\"name\" : \"api\", ");
        AppFixture app;
        app.start();
        QCOMPARE(app.popover()->mode(), Popover::Mode::Popup);
        const QRect icon = RealSession::trayIconGeometry(app.delegate()->statusBarItem());
        QVERIFY(!icon.isEmpty());
        RealSession::click(icon.center());
        QVERIFY(RealSession::waitFor([&] { return app.popover()->isShown() && app.popover()->isVisible(); }));
        QWidget *ok = nullptr;
        // The assignment inside the lambda keeps the found button for the click further down, and
        // the wait repeats until it is not null.
        QVERIFY(
            RealSession::waitFor([&] { return (ok = app.shownInPopover(QStringLiteral("alertOkButton"))); }));
        QCOMPARE(app.content()->findChild<AlertOverlay *>()->title(),
                 QStringLiteral("A data file could not be read"));
        RealSession::settle();
        RealSession::screenshot(QStringLiteral("unreadable-environments-file"));
        RealSession::click(RealSession::centreOf(ok));
        // Waits until the whole overlay has gone, not only its button.
        QVERIFY(RealSession::waitFor([&] { return !app.shownInPopover(QStringLiteral("alertOverlay")); }));
        QVERIFY(app.popover()->isShown() && app.popover()->isVisible());
    }
};

TOLVIN_SESSION_TEST_MAIN(TestSessionUnreadableFile)
#include "tst_SessionUnreadableFile.moc"
