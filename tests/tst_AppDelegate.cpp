/*
 * Tests of the application delegate, each against a fresh AppFixture that init builds and cleanup
 * drops, so no delegate, popover or store carries over from one test to the next. Many tests
 * launch the fixture and then drive the delegate's popover, tray menu, modal panels and quit path,
 * checking whether the popover is shown and visible and how tall its content is. Others call
 * static rules (Popover::placement, Popover::heightRoom, OpenFilesLimit::softLimitFor) with fixed
 * numbers and need no launch. initTestCase writes one fake cloudflared for the whole run, and the
 * quit test relies on the file it leaves on SIGTERM.
 */
#include "AppFixture.h"
#include "FakePanel.h"
#include "FakeTunnelClients.h"
#include "TestSandbox.h"

#include "App/AppDelegate.h"
#include "App/Popover.h"
#include "Extensions/NotificationCenter.h"
#include "Platform/OpenFilesLimit.h"
#include "Services/EnvironmentStore.h"
#include "Services/ProcessManager.h"
#include "Services/TunnelManager.h"
#include "Views/ContentView.h"

#include <QFileDialog>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTimer>

#include <QDir>

#include <cmath>
#include <csignal>
#include <memory>

// Each private slot is a test that QtTest runs with init before it and cleanup after it; a slot
// ending in _data supplies the rows for the slot of the same name.
class TestAppDelegate : public QObject {
    Q_OBJECT

private:
    // Replaced in every init and reset in every cleanup, so destroying the fixture is what ends
    // each test's delegate.
    std::unique_ptr<AppFixture> m_app;
    // The fake clients' folder, kept past initTestCase so the quit test can wait for the "ended"
    // file the script writes there.
    QString m_fakes;

    // Valid only between init and cleanup, while m_app holds a fixture.
    Popover *popover() const { return m_app->popover(); }

    // Launches and lets the start-up's own height request settle.
    void launch() { m_app->start(); }

private Q_SLOTS:
    void initTestCase() {
        // A fake tunnel client that only the interactive login shell finds: it prints a public URL and
        // writes "ended" when it gets SIGTERM.
        const FakeTunnelClients clients;
        m_fakes = clients.folder();
        // The URL goes to standard error and the loop keeps the client alive until SIGTERM, so a
        // tunnel stays active until something stops it.
        clients.write(QStringLiteral("cloudflared"),
                      "trap 'echo ended > \"" + m_fakes +
                          "/ended\"; exit 0' TERM\necho 'https://quiet-fox.trycloudflare.com' >&2\n"
                          "while true; do sleep 0.1; done");
    }

    void init() { m_app = std::make_unique<AppFixture>(); }

    void cleanup() { m_app.reset(); }

    void sharedIsSetAtLaunchAndClearedWithTheDelegate() {
        // Checked before launch: constructing the fixture must not set the shared delegate, only
        // finishing the launch does.
        QVERIFY(AppDelegate::shared() == nullptr);
        // Nothing shows before launching has finished.
        QVERIFY(m_app->delegate()->statusBarItem() == nullptr);
        QVERIFY(popover()->findChild<ContentView *>() == nullptr);
        launch();
        QCOMPARE(AppDelegate::shared(), m_app->delegate());
        QVERIFY(m_app->delegate()->statusBarItem() != nullptr);
        // Quitting clears the shared pointer even while the fixture and its delegate still exist.
        m_app->quit();
        QVERIFY(AppDelegate::shared() == nullptr);
    }

    void startUpStartsTheProcessMonitor() {
        // An environment recorded as running whose process has ended.
        const DevEnvironment record = m_app->addEnvironment(QStringLiteral("api"));
        // The ended pid belongs to no running process, and the status is still Running before
        // launch, so only the monitor started by launch can move it to Stopped; 20 seconds leave
        // room for its checks.
        m_app->store()->setRunning(record.id, qint32(TestSandbox::endedPid()));
        QCOMPARE(m_app->store()->environments().first().status, RunStatus::Running);
        launch();
        QTRY_COMPARE_WITH_TIMEOUT(m_app->store()->environments().first().status, RunStatus::Stopped, 20000);
    }

    void withoutTrayThePopoverOpensAsWindow() {
        // A precondition of the test session: with no system tray the popover falls back to a
        // plain window, opened at launch.
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        launch();
        QCOMPARE(popover()->mode(), Popover::Mode::Window);
        QVERIFY(popover()->isShown());
        QVERIFY(popover()->isVisible());
        QCOMPARE(popover()->width(), 340);
    }

    // The heights do not grow at a fixed rate: five environments add 104 over none, while twenty
    // add 447.
    void firstHeightCountsEnvironments_data() {
        QTest::addColumn<int>("environments");
        QTest::addColumn<qreal>("height");
        QTest::newRow("none") << 0 << 273.0;
        QTest::newRow("five") << 5 << 377.0;
        QTest::newRow("twenty") << 20 << 720.0;
    }

    void firstHeightCountsEnvironments() {
        QFETCH(int, environments);
        QFETCH(qreal, height);
        for (int index = 0; index < environments; ++index)
            m_app->addEnvironment(QStringLiteral("env %1").arg(index));
        // Called directly instead of launch, so the first height is read before any later request
        // can change it.
        m_app->delegate()->applicationDidFinishLaunching();
        QCOMPARE(popover()->contentSize(), QSizeF(340, height));
    }

    // The rows bound a request to 200..1000, ignore a change of under about one point (400.8 stays
    // 400, 401.5 applies), and apply at once only growth asked for as immediate; for example 1500
    // asked at once from 900 gives 1000 at once.
    void heightRule_data() {
        QTest::addColumn<qreal>("current");
        QTest::addColumn<qreal>("request");
        QTest::addColumn<bool>("immediate");
        QTest::addColumn<qreal>("atOnce");
        QTest::addColumn<qreal>("nextTurn");
        QTest::newRow("below the minimum") << 400.0 << 150.0 << false << 400.0 << 200.0;
        QTest::newRow("above the maximum") << 400.0 << 1200.0 << false << 400.0 << 1000.0;
        QTest::newRow("not a number") << 400.0 << qreal(NAN) << false << 400.0 << 200.0;
        QTest::newRow("within the dead band") << 400.0 << 400.8 << false << 400.0 << 400.0;
        QTest::newRow("just past the dead band") << 400.0 << 401.5 << false << 400.0 << 401.5;
        QTest::newRow("immediate growth") << 400.0 << 520.0 << true << 520.0 << 520.0;
        QTest::newRow("deferred growth") << 400.0 << 520.0 << false << 400.0 << 520.0;
        QTest::newRow("immediate shrink is deferred") << 400.0 << 300.0 << true << 400.0 << 300.0;
        QTest::newRow("immediate growth clamped") << 900.0 << 1500.0 << true << 1000.0 << 1000.0;
        QTest::newRow("clamped to the current height") << 1000.0 << 1500.0 << true << 1000.0 << 1000.0;
    }

    void heightRule() {
        QFETCH(qreal, current);
        QFETCH(qreal, request);
        QFETCH(bool, immediate);
        QFETCH(qreal, atOnce);
        QFETCH(qreal, nextTurn);
        launch();
        popover()->setContentSize(QSizeF(340, current));
        // The first comparison sees what applied at once; processEvents then runs the next turn,
        // where deferred changes land.
        m_app->delegate()->animatePopoverHeight(request, immediate, 0.25);
        QCOMPARE(popover()->contentSize(), QSizeF(340, atOnce));
        QCoreApplication::processEvents();
        QCOMPARE(popover()->contentSize(), QSizeF(340, nextTurn));
        // Never taller than the screen's available area.
        QCOMPARE(popover()->height(),
                 qMin(qRound(nextTurn), popover()->screen()->availableGeometry().height()));
    }

    // Had 400 been compared with the queued 460 it would have replaced it and the height would end
    // at 400; compared with the current 400 it is dropped and 460 stands.
    void deadBandComparesWithTheCurrentHeightNotAQueuedOne() {
        launch();
        popover()->setContentSize(QSizeF(340, 400));
        m_app->delegate()->animatePopoverHeight(460, false);
        m_app->delegate()->animatePopoverHeight(400, false);
        QCoreApplication::processEvents();
        QCOMPARE(popover()->contentSize().height(), 460.0);
    }

    // The immediate 520 does not cancel the 300 queued before it: the next turn still shrinks to
    // 300.
    void deferredChangeQueuedBeforeAnImmediateGrowthStillApplies() {
        launch();
        popover()->setContentSize(QSizeF(340, 400));
        m_app->delegate()->animatePopoverHeight(300, false);
        m_app->delegate()->animatePopoverHeight(520, true);
        QCOMPARE(popover()->contentSize().height(), 520.0);
        QCoreApplication::processEvents();
        QCOMPARE(popover()->contentSize().height(), 300.0);
    }

    // However the popover closed, the next click on the icon opens it, at once; only a press that may
    // have been on the icon is told of again by the tray, and that word leaves the popover closed.
    void toggleRightAfterACloseOpens_data() {
        // Only the last row needs two toggles: the tray reports that press again, and the first
        // toggle after it is swallowed.
        QTest::addColumn<QString>("closing");
        QTest::addColumn<int>("toggles");
        QTest::newRow("the icon") << QStringLiteral("toggle") << 1;
        QTest::newRow("a press elsewhere") << QStringLiteral("press") << 1;
        QTest::newRow("the menu") << QStringLiteral("menu") << 1;
        QTest::newRow("a press that may have been on the icon") << QStringLiteral("press on the icon?") << 2;
    }

    void toggleRightAfterACloseOpens() {
        QFETCH(QString, closing);
        QFETCH(int, toggles);
        launch();
        QVERIFY(popover()->isShown());
        QSignalSpy closes(popover(), &Popover::didClose);
        // The menu case emits aboutToShow as the tray would when the right-click menu opens.
        if (closing == QLatin1String("toggle"))
            m_app->delegate()->togglePopover();
        else if (closing == QLatin1String("press"))
            popover()->closeForClickElsewhere();
        else if (closing == QLatin1String("press on the icon?"))
            popover()->closeForClickElsewhere(true);
        else
            Q_EMIT m_app->delegate()->rightClickMenu()->aboutToShow();
        QCOMPARE(closes.count(), 1);
        QVERIFY(!popover()->isShown());
        QVERIFY(!popover()->isVisible());
        // Every toggle before the last leaves the popover closed and the last opens it; closes
        // stays at 1, so neither opening nor the swallowed toggle emits didClose.
        for (int toggle = 1; toggle <= toggles; ++toggle) {
            m_app->delegate()->togglePopover();
            QCOMPARE(popover()->isShown(), toggle == toggles);
            QCOMPARE(popover()->isVisible(), toggle == toggles);
        }
        QCOMPARE(closes.count(), 1);
    }

    void rightClickMenuClosesThePopoverAndOffersSettingsAndQuit() {
        launch();
        QMenu *menu = m_app->delegate()->rightClickMenu();
        QCOMPARE(m_app->delegate()->statusBarItem()->contextMenu(), menu);
        QVERIFY(popover()->isShown());
        Q_EMIT menu->aboutToShow();
        QVERIFY(!popover()->isShown());
        const QList<QAction *> actions = menu->actions();
        // The order matters: other tests pick Settings with at(0) and Quit with at(2).
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions.at(0)->text(), QStringLiteral("Settings"));
        QVERIFY(actions.at(1)->isSeparator());
        QCOMPARE(actions.at(2)->text(), QStringLiteral("Quit Tolvin"));
    }

    void settingsFromTheMenuShowsThePopoverOnTheSettingsScreen() {
        launch();
        // Launch opened the popover, so it is closed first to show that Settings reopens it.
        m_app->delegate()->togglePopover();
        QVERIFY(!popover()->isShown());
        m_app->delegate()->rightClickMenu()->actions().at(0)->trigger();
        QVERIFY(popover()->isShown());
        auto *content = popover()->findChild<ContentView *>(QStringLiteral("contentView"));
        QVERIFY(content);
        QCOMPARE(content->screen(), PopoverScreen::settings());
        QVERIFY(content->navigatesFromLeft());
        QCoreApplication::processEvents();
        // One turn lets the settings screen's height request settle at 400.
        QCOMPARE(popover()->contentSize().height(), 400.0);
    }

    void quitStopsTunnelsAndLeavesEnvironmentsRunning() {
        launch();
        // Started through ProcessManager outside the store, and the tunnel gets an unrelated
        // random id, so quitting has no environment record tying the two together.
        const std::optional<qint32> environmentPid =
            ProcessManager::runCommand(QStringLiteral("sleep 30"), QDir::tempPath(), QUuid::createUuid());
        QVERIFY(environmentPid);
        const QUuid id = QUuid::createUuid();
        TunnelManager *tunnels = m_app->delegate()->tunnelManager();
        tunnels->startTunnel(id, 3000, TunnelProvider::Cloudflared);
        QTRY_VERIFY2_WITH_TIMEOUT(tunnels->state(id).isActive(), qPrintable(tunnels->state(id).message),
                                  20000);

        // Quitting ends the application's event loop: it runs here, the item triggered from within it.
        QAction *quit = m_app->delegate()->rightClickMenu()->actions().at(2);
        // Queued, so the trigger runs inside the exec below, the loop that quitting must end.
        QTimer::singleShot(0, quit, &QAction::trigger);
        QTimer stillRunning;
        stillRunning.setSingleShot(true);
        // If quitting fails to end the loop within 20 seconds, exit(1) ends it instead and the
        // comparison with 0 fails rather than hanging.
        connect(&stillRunning, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        stillRunning.start(20000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(tunnels->state(id), TunnelState::idle());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_fakes + QStringLiteral("/ended")), 10000);
        // Signal 0 only checks that the process still exists; SIGKILL afterwards ends it.
        QCOMPARE(::kill(*environmentPid, 0), 0);
        ::kill(*environmentPid, SIGKILL);
    }

    void modalPanelHidesThePopoverWindowAndKeepsItOpen() {
        launch();
        QSignalSpy closes(popover(), &Popover::didClose);
        // What the popover looks like while the panel runs; a click outside meanwhile asks it to close.
        bool windowVisibleDuringRun = true;
        bool shownDuringRun = false;
        bool shownAfterOutsideClose = false;
        Popover::Behavior behaviorDuringRun = Popover::Behavior::Transient;
        PanelScript script;
        // Runs while the panel runs; close() there stands in for a click outside the popover.
        script.whileRunning = [&] {
            windowVisibleDuringRun = popover()->isVisible();
            shownDuringRun = popover()->isShown();
            behaviorDuringRun = popover()->behavior();
            popover()->close();
            shownAfterOutsideClose = popover()->isShown();
        };
        FakePanel panel(&script);
        bool configuredBeforeRun = false;
        int response = -1;
        // The first callback configures the panel and must run before it does; the second gets the
        // result, and the popover must still be hidden when it runs.
        m_app->delegate()->runModalPanel(
            &panel,
            [&](QFileDialog *configured) { configuredBeforeRun = configured == &panel && !script.ran; },
            [&](int result, const QString &) {
                response = result;
                QVERIFY(!popover()->isVisible());
            });
        QVERIFY(configuredBeforeRun);
        QVERIFY(script.ran);
        QVERIFY(!windowVisibleDuringRun);
        QVERIFY(shownDuringRun);
        QVERIFY(shownAfterOutsideClose);
        QCOMPARE(behaviorDuringRun, Popover::Behavior::ApplicationDefined);
        QCOMPARE(response, int(QDialog::Accepted));
        // After the panel the window shows again and no didClose was emitted, so the close during
        // the run left it open.
        QVERIFY(popover()->isVisible());
        QCOMPARE(closes.count(), 0);
        // Outside clicks close the popover again from the next turn on.
        QCOMPARE(popover()->behavior(), Popover::Behavior::ApplicationDefined);
        QCoreApplication::processEvents();
        // Transient returns only on the next turn, not when runModalPanel returns.
        QCOMPARE(popover()->behavior(), Popover::Behavior::Transient);
    }

    void modalPanelKeepsTheScreen() {
        launch();
        auto *content = popover()->findChild<ContentView *>(QStringLiteral("contentView"));
        content->navigate(PopoverScreen::settings(), true);
        // Kept to show that the panel leaves this very widget in place, not a rebuilt settings
        // screen.
        QWidget *settings = content->screenWidget();
        PanelScript script;
        script.answer = QDialog::Rejected;
        script.whileRunning = [this] { popover()->close(); };
        FakePanel panel(&script);
        int response = -1;
        m_app->delegate()->runModalPanel(
            &panel, [](QFileDialog *) {}, [&](int result, const QString &) { response = result; });
        QCOMPARE(response, int(QDialog::Rejected));
        QCOMPARE(content->screenWidget(), settings);
        QCOMPARE(content->screen(), PopoverScreen::settings());
    }

    // Not launched, so there is no tray icon: neither callback runs and the panel never runs.
    void modalPanelWithoutTrayIconDoesNothing() {
        PanelScript script;
        FakePanel panel(&script);
        bool called = false;
        m_app->delegate()->runModalPanel(
            &panel, [&](QFileDialog *) { called = true; }, [&](int, const QString &) { called = true; });
        QVERIFY(!called);
        QVERIFY(!script.ran);
    }

    // The rows fit soft = min(hard, 10240), with an unlimited hard limit also giving 10240.
    void openFilesSoftLimit_data() {
        QTest::addColumn<quint64>("hard");
        QTest::addColumn<quint64>("soft");
        QTest::newRow("hard 4096") << quint64(4096) << quint64(4096);
        QTest::newRow("unlimited") << quint64(RLIM_INFINITY) << quint64(10240);
        QTest::newRow("hard 10240") << quint64(10240) << quint64(10240);
        QTest::newRow("hard 20000") << quint64(20000) << quint64(10240);
    }

    void openFilesSoftLimit() {
        QFETCH(quint64, hard);
        QFETCH(quint64, soft);
        QCOMPARE(quint64(OpenFilesLimit::softLimitFor(rlim_t(hard))), soft);
    }

    void startUpSetsTheOpenFilesLimit() {
        launch();
        struct rlimit limit {};
        QCOMPARE(getrlimit(RLIMIT_NOFILE, &limit), 0);
        // Measured against the rule applied to this process's own hard limit, so the test holds on
        // any machine.
        QCOMPARE(limit.rlim_cur, OpenFilesLimit::softLimitFor(limit.rlim_max));
    }

    // The x values fit centring on QRect::center: an icon at 600, 20 wide, has centre 609, and 609
    // − 170 = 439; at the right edge 1269 − 170 would overflow, so x stops at 1280 − 340 = 940; an
    // icon below the area puts the bottom at 800, so y = 800 − 400 = 400.
    void popoverPlacementStaysOnScreen_data() {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QPoint>("topLeft");
        // The screen's available area is (0, 30, 1280 x 770): a panel 30 high at the top.
        QTest::newRow("icon in a top panel") << QRect(600, 5, 20, 20) << QPoint(439, 30);
        QTest::newRow("icon at the right edge") << QRect(1260, 5, 20, 20) << QPoint(940, 30);
        QTest::newRow("icon at the left edge") << QRect(0, 5, 20, 20) << QPoint(0, 30);
        QTest::newRow("icon below the available area") << QRect(600, 805, 20, 20) << QPoint(439, 400);
        QTest::newRow("cursor in the middle") << QRect(640, 400, 1, 1) << QPoint(470, 400);
    }

    void popoverPlacementStaysOnScreen() {
        QFETCH(QRect, anchor);
        QFETCH(QPoint, topLeft);
        const QRect available(0, 30, 1280, 770);
        const QSize size(340, 400);
        const QPoint placed = Popover::placement(anchor, size, available);
        QCOMPARE(placed, topLeft);
        QVERIFY(available.contains(QRect(placed, size)));
    }

    // With the icon outside the area the room is the full 770; inside it, the room falls 4 short
    // of the icon: the top icon covers rows 0 to 11, leaving 388, room 384; the bottom icon starts
    // at 390, room 386.
    void popoverHeightKeepsClearOfTheIcon_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<int>("room");
        QTest::newRow("top panel that reserves its room")
            << QRect(0, 30, 1280, 770) << QRect(600, 5, 20, 20) << 770;
        QTest::newRow("icon below the available area")
            << QRect(0, 30, 1280, 770) << QRect(600, 805, 20, 20) << 770;
        // 1280 x 800 at twice the size, under panels that reserve no room (trayer, i3bar under i3).
        QTest::newRow("top panel inside the area") << QRect(0, 0, 640, 400) << QRect(620, 0, 12, 12) << 384;
        QTest::newRow("bottom bar inside the area") << QRect(0, 0, 640, 400) << QRect(631, 390, 8, 8) << 386;
    }

    // A popover as tall as the screen allows goes beside its icon, never over it: a click on the icon
    // still reaches the icon.
    void popoverHeightKeepsClearOfTheIcon() {
        QFETCH(QRect, available);
        QFETCH(QRect, anchor);
        QFETCH(int, room);
        QCOMPARE(Popover::heightRoom(anchor, available), room);
        const QSize size(340, room);
        const QRect placed(Popover::placement(anchor, size, available), size);
        QVERIFY(available.contains(placed));
        QVERIFY(!placed.intersects(anchor));
    }

    // Too tall to fit, the popover keeps its top at the area's top rather than at a negative y,
    // and its x still stays within the 800 width.
    void placementOfAPopoverTallerThanTheScreenKeepsItsTopOnScreen() {
        const QRect available(0, 0, 800, 600);
        const QPoint placed = Popover::placement(QRect(400, 0, 20, 20), QSize(340, 1000), available);
        QCOMPARE(placed.y(), 0);
        QVERIFY(placed.x() >= 0 && placed.x() + 340 <= 800);
    }
};

TOLVIN_TEST_MAIN(TestAppDelegate)
#include "tst_AppDelegate.moc"
