/*
 * Tests what clicks on the rows of the environments list do, and how the list looks in its states.
 * Each case fills the fixture's store, finds a row widget and its named buttons, then hovers and
 * clicks them with QTest. It checks the screen the content view shows, the requests a
 * RecordingLauncher captured, the store's run status, or the toolbar's running badge. Some cases
 * start a real "sleep 60" and wait for it to end, while others mark a record running with a held
 * process id. Rendering cases step an AnimationClock so fades are finished before render()
 * captures the popover, and ScreenInk reads text and fill colours from grabbed images.
 */
#include "AnimationClock.h"
#include "EnvironmentsListFixture.h"
#include "RecordingLauncher.h"
#include "ScreenImage.h"
#include "ScreenInk.h"
#include "TerminalScripts.h"
#include "TestRecords.h"
#include "TestSandbox.h"

#include "App/AppDelegate.h"
#include "App/Popover.h"
#include "Models/UuidString.h"
#include "Platform/DesktopReduceMotion.h"
#include "Platform/KdeConfig.h"
#include "Services/EnvironmentStore.h"
#include "Services/ProcessManager.h"
#include "Services/TunnelManager.h"
#include "Views/ContentView.h"
#include "Views/EnvironmentRowView.h"
#include "Views/EnvironmentsListView.h"
#include "Views/FolderRowView.h"
#include "Views/Helpers/Capsule.h"
#include "Views/Helpers/ClippedOpacityEffect.h"
#include "Views/Helpers/Fade.h"
#include "Views/LazyRowStack.h"
#include "Views/ListContentView.h"
#include "Views/ToolbarView.h"
#include "Views/TopLevelDropDelegate.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QCursor>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>

#include <algorithm>
#include <memory>
#include <optional>

// Uses helpers inherited from EnvironmentsListFixture, such as addTopLevel, rowWidget,
// environmentRow, hover, button and render, and its members m_content, m_app and m_process.
class TestEnvironmentsListRowActions : public EnvironmentsListFixture {
    Q_OBJECT

private Q_SLOTS:
    // A click on a row button and a click on the row must stay apart. The file-manager button
    // records one open-folder request for the working directory and leaves the list screen. A
    // click on the row, away from its buttons, opens the detail of the only environment.
    void clickOnTheRowOpensTheDetailAndOnAButtonOnlyThatButton() {
        // Lives for the whole case, so the comparison below expects exactly one recorded request.
        RecordingLauncher launcher;
        addTopLevel({"api"});
        QWidget *row = rowWidget(QStringLiteral("api"));
        EnvironmentRowView *view = environmentRow(QStringLiteral("api"));
        hover(view);
        auto *files = button(view, QStringLiteral("fileManagerButton"));
        QVERIFY(files);
        QCOMPARE(files->toolTip(), QStringLiteral("Open in File Manager"));
        QTest::mouseClick(files, Qt::LeftButton);
        QCOMPARE(launcher.requests, QList<RecordingLauncher::Request>({RecordingLauncher::Request::openFolder(
                                        QStringLiteral("/srv/api"))}));
        // The button click did not also reach the row, because the screen is still the list.
        QCOMPARE(m_content->screen(), PopoverScreen::list());
        // The point (60, 20) is in the row's own coordinates, the same point the other row clicks
        // in this file use.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(60, 20));
        QCOMPARE(m_content->screen(), PopoverScreen::detail(store()->environments().first()));
    }

    // A click on a folder row expands or collapses it, while its add button opens a create form in
    // that folder without collapsing it.
    void folderRowTogglesAndAddsWithoutToggling() {
        const EnvironmentFolder tools = folder(QStringLiteral("Tools"));
        store()->addFolder(tools);
        DevEnvironment member = environment(QStringLiteral("x"), tools.id);
        member.workingDirectory = QStringLiteral("/work/x");
        store()->add(member);
        QWidget *row = rowWidget(QStringLiteral("Tools"));
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(60, 20));
        QVERIFY(m_content->expandedFolderIds().contains(tools.id));
        // Once expanded, the folder's one member follows it in the row order.
        QCOMPARE(rowNames(), (QStringList{"Tools", "x"}));
        // A second click at the same point collapses the folder again.
        QTest::mouseClick(rowWidget(QStringLiteral("Tools")), Qt::LeftButton, {}, QPoint(60, 20));
        QVERIFY(!m_content->expandedFolderIds().contains(tools.id));

        auto *folderRow = static_cast<FolderRowView *>(rowWidget(QStringLiteral("Tools")));
        hover(folderRow);
        auto *add = button(folderRow, QStringLiteral("addEnvironmentButton"));
        QVERIFY(add->isVisible());
        QTest::mouseClick(add, Qt::LeftButton);
        // Expanded once by the add action itself, not toggled back by the click.
        QVERIFY(m_content->expandedFolderIds().contains(tools.id));
        // The form carries the folder id and "/work/x", the working directory of the folder's only
        // member.
        QCOMPARE(m_content->screen(), PopoverScreen::form(FormMode::createInFolder(tools.id, "/work/x")));
    }

    // The badge counts every running environment, those inside folders too, collapsed or not.
    void runningBadgeCountsEnvironmentsInFolders() {
        const EnvironmentFolder open = folder(QStringLiteral("Open"));
        const EnvironmentFolder closed = folder(QStringLiteral("Closed"));
        store()->addFolder(open);
        store()->addFolder(closed);
        store()->add(environment(QStringLiteral("a")));
        store()->add(environment(QStringLiteral("x"), open.id));
        store()->add(environment(QStringLiteral("y"), closed.id));
        store()->add(environment(QStringLiteral("stopped"), closed.id));
        // Only Open is expanded, so y is counted although its folder Closed stays collapsed. The
        // record "stopped" is never marked running, so 3 of the 4 records count.
        m_content->toggleExpand(open.id);
        // All three records are marked running with this one held process id.
        m_process = std::make_unique<HeldProcess>();
        for (const char *name : {"a", "x", "y"})
            store()->setRunning(environmentNamed(QString::fromLatin1(name)).id, m_process->pid());
        // Lets queued updates reach the toolbar before the badge is read.
        QCoreApplication::processEvents();
        auto *toolbar = m_content->screenWidget()->findChild<ToolbarView *>(QStringLiteral("toolbar"));
        auto *badge = toolbar->findChild<Capsule *>(QStringLiteral("runningBadge"));
        QVERIFY(!badge->isHidden());
        QCOMPARE(badge->text(), QStringLiteral("3"));
    }

    // Runs a real "sleep 60" from the row's run button and stops it, checking the row's buttons,
    // tooltips and the badge in both states. The port 3999 makes a browser button appear, but only
    // while the environment runs.
    void runAndStopARealCommand() {
        DevEnvironment sleeper =
            environment(QStringLiteral("sleeper"), std::nullopt, QStringLiteral("sleep 60"));
        sleeper.workingDirectory = QDir::tempPath();
        sleeper.port = 3999;
        store()->add(sleeper);
        auto *toolbar = m_content->screenWidget()->findChild<ToolbarView *>(QStringLiteral("toolbar"));
        auto *badge = toolbar->findChild<Capsule *>(QStringLiteral("runningBadge"));
        // Nothing runs yet, so the badge is hidden.
        QVERIFY(!badge->isVisible());

        EnvironmentRowView *row = environmentRow(QStringLiteral("sleeper"));
        hover(row);
        QCOMPARE(button(row, QStringLiteral("terminalButton"))->toolTip(), QStringLiteral("Open Terminal"));
        // There is no browser button while stopped, even though a port is set.
        QVERIFY(!button(row, QStringLiteral("browserButton")));
        QTest::mouseClick(button(row, QStringLiteral("runButton")), Qt::LeftButton);
        const DevEnvironment running = store()->environments().first();
        QCOMPARE(running.status, RunStatus::Running);
        QVERIFY(running.pid);
        // Captures the started process so that isGone can later tell whether it ended.
        const TestSandbox::Process process = TestSandbox::identify(*running.pid);
        QVERIFY(!TestSandbox::isGone(process));
        QCOMPARE(m_content->screen(), PopoverScreen::list());
        QCOMPARE(environmentRow(QStringLiteral("sleeper")), row); // updated in place, still hovered
        QCoreApplication::processEvents();
        QVERIFY(button(row, QStringLiteral("stopButton")));
        QCOMPARE(button(row, QStringLiteral("browserButton"))->toolTip(),
                 QStringLiteral("Open localhost:3999"));
        QCOMPARE(button(row, QStringLiteral("terminalButton"))->toolTip(), QStringLiteral("Show Terminal"));
        QVERIFY(badge->isVisible());
        QCOMPARE(badge->text(), QStringLiteral("1"));
        // The capsule keeps its own size in the toolbar: about 16 by 13 for one digit.
        QCOMPARE(badge->size(), badge->sizeHint());
        QVERIFY(badge->width() >= 14 && badge->width() <= 18 && badge->height() >= 12 &&
                badge->height() <= 14);
        unhover(row);
        QCoreApplication::processEvents();
        // With the pointer gone, the row shows its running status.
        QVERIFY(row->findChild<QWidget *>(QStringLiteral("runningStatus"))->isVisible());

        // Stop: the tunnel goes first (the store still says running), then the process and the store.
        std::optional<RunStatus> statusWhenTunnelStopped;
        // The connection's context object: the lambda is disconnected when this object goes out of
        // scope at the end of the case.
        QObject watching;
        connect(m_app->delegate()->tunnelManager(), &TunnelManager::tunnelStatesChanged, &watching,
                [&] { statusWhenTunnelStopped = store()->environments().first().status; });
        hover(row);
        QTest::mouseClick(button(row, QStringLiteral("stopButton")), Qt::LeftButton);
        // The tunnel signal fired while the store still said Running, which proves the tunnel was
        // stopped before the store changed.
        QCOMPARE(statusWhenTunnelStopped, std::optional<RunStatus>(RunStatus::Running));
        QCOMPARE(store()->environments().first().status, RunStatus::Stopped);
        // The process may take a while to exit, so this waits up to 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(TestSandbox::isGone(process), 20000);
        QCoreApplication::processEvents();
        QVERIFY(button(row, QStringLiteral("runButton")));
        // After a run, the terminal button offers the last output rather than a new terminal.
        QCOMPARE(button(row, QStringLiteral("terminalButton"))->toolTip(),
                 QStringLiteral("Show Last Output"));
        QVERIFY(!badge->isVisible());
    }

    // The Terminal button shows the live output of a running environment, the last output of one that has
    // run, and otherwise opens a terminal at the working directory.
    void terminalButtonShowsTheOutputOfItsState_data() {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("logged");
        QTest::addColumn<TerminalScripts::Shown>("shown");
        QTest::newRow("running") << true << false << TerminalScripts::Shown::LiveOutput;
        QTest::newRow("running again after a run") << true << true << TerminalScripts::Shown::LiveOutput;
        QTest::newRow("stopped after a run") << false << true << TerminalScripts::Shown::LastOutput;
        QTest::newRow("never run") << false << false << TerminalScripts::Shown::Folder;
    }

    void terminalButtonShowsTheOutputOfItsState() {
        QFETCH(bool, running);
        QFETCH(bool, logged);
        QFETCH(TerminalScripts::Shown, shown);
        const DevEnvironment record = environment(QStringLiteral("api"));
        store()->add(record);
        // A file at the environment's log path is what marks it as having run before.
        if (logged)
            TestSandbox::writeFile(ProcessManager::logFileURL(record.id), "listening\n");
        if (running)
            store()->setRunning(record.id, m_process->pid());
        EnvironmentRowView *row = environmentRow(QStringLiteral("api"));
        hover(row);
        // Made after the setup, so it records only the request of the terminal click.
        RecordingLauncher launcher;
        QTest::mouseClick(button(row, QStringLiteral("terminalButton")), Qt::LeftButton);
        // TerminalScripts::request builds the expected request from this case's Shown value, the
        // record id and its working directory.
        QCOMPARE(launcher.requests, QList<RecordingLauncher::Request>({TerminalScripts::request(
                                        shown, record.id, record.workingDirectory)}));
    }

    // A run whose log file cannot be opened prints an error and leaves the record stopped with its
    // run button. It also opens no extra window.
    void aRunThatCannotStartLeavesTheRowStopped() {
        DevEnvironment broken = environment(QStringLiteral("broken"), std::nullopt, QStringLiteral("true"));
        store()->add(broken);
        // The log file cannot be opened for writing: a folder stands at its path.
        QVERIFY(QDir().mkpath(ProcessManager::logFileURL(broken.id)));
        // The number of top-level windows before the click, compared afterwards to show that none
        // was added.
        const int windows = int(QApplication::topLevelWidgets().size());
        EnvironmentRowView *row = environmentRow(QStringLiteral("broken"));
        hover(row);
        // Runs the click and returns what it printed to stdout.
        const QByteArray printed = TestSandbox::captureStdout(
            [&] { QTest::mouseClick(button(row, QStringLiteral("runButton")), Qt::LeftButton); });
        QVERIFY(printed.contains("Failed to open log file for writing"));
        QCOMPARE(store()->environments().first().status, RunStatus::Stopped);
        QVERIFY(button(row, QStringLiteral("runButton")));
        QCOMPARE(int(QApplication::topLevelWidgets().size()), windows);
    }

    void activeTunnelShowsItsMarkAndCopiesItsAddress() {
        AnimationClock clock;
        // Installed before the tunnel starts, so startTunnel uses the fake client.
        installFakeTunnelClient();
        DevEnvironment web = environment(QStringLiteral("web"), std::nullopt, QStringLiteral("sleep 60"));
        web.workingDirectory = QDir::tempPath();
        web.port = 4321;
        store()->add(web);
        EnvironmentRowView *row = environmentRow(QStringLiteral("web"));
        hover(row);
        QTest::mouseClick(button(row, QStringLiteral("runButton")), Qt::LeftButton);
        // Running alone does not bring the copy button; an active tunnel is needed.
        QVERIFY(!button(row, QStringLiteral("copyTunnelURLButton")));
        m_app->delegate()->tunnelManager()->startTunnel(web.id, 4321, TunnelProvider::Cloudflared);
        // The tunnel becomes active asynchronously, so this waits up to 15 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(m_app->delegate()->tunnelManager()->state(web.id).isActive(), 15000);
        QCoreApplication::processEvents();
        auto *copy = button(row, QStringLiteral("copyTunnelURLButton"));
        QVERIFY(copy);
        // Puts other text on the clipboard first, so the comparison shows that the click wrote
        // tunnelUrl.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::mouseClick(copy, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), tunnelUrl);
        clock.step(200); // the hover fill fades in
        render(QStringLiteral("running-tunnel-hovered"));
        unhover(row);
        QCoreApplication::processEvents();
        QVERIFY(row->findChild<QWidget *>(QStringLiteral("runningStatus"))->isVisible());
        clock.step(200); // the hover fill fades out
        render(QStringLiteral("running-tunnel"));
    }

    // With 200 records and a 720-high popover, only the rows near the view are built, at most 14.
    // Scrolling to the end builds the last row and drops the first.
    void onlyRowsInViewAreBuilt() {
        for (int index = 0; index < 200; ++index)
            store()->add(environment(QStringLiteral("env %1").arg(index)));
        QCoreApplication::processEvents();
        // Waits for the popover to reach its full height, so the built count reflects the final
        // viewport.
        QTRY_COMPARE(popoverHeight(), 720.0);
        const int built = int(list()->rows()->builtWidgets().size());
        // Prints the built count if the check fails.
        QVERIFY2(built > 0 && built <= 14, qPrintable(QString::number(built)));
        list()->rows()->verticalScrollBar()->setValue(list()->rows()->verticalScrollBar()->maximum());
        QVERIFY(rowWidget(QStringLiteral("env 199")));
        QVERIFY(!rowWidget(QStringLiteral("env 0")));
        QVERIFY(int(list()->rows()->builtWidgets().size()) <= 14);
    }

    // Renders the list when long, with a folder expanded, with a row hovered and while searching.
    // It checks text ink and row fill colours in each state.
    void rendersTheListInItsStates() {
        AnimationClock clock;
        const EnvironmentFolder tools = folder(QStringLiteral("Tools"));
        store()->add(
            environment(QStringLiteral("api-server"), std::nullopt, QStringLiteral("go run ./cmd/api")));
        store()->addFolder(tools);
        for (const char *name : {"lint", "docs", "storybook"})
            store()->add(environment(QString::fromLatin1(name), tools.id,
                                     QStringLiteral("pnpm ") + QString::fromLatin1(name)));
        // Fourteen services added after one top-level record and a three-member folder, so the
        // popover reaches its full 720 height.
        for (int index = 0; index < 14; ++index)
            store()->add(environment(QStringLiteral("service-%1").arg(index), std::nullopt,
                                     QStringLiteral("docker compose up service-%1").arg(index)));
        QWidget *popover = m_app->popover();
        // The ink of a text of the row, or the fill beside the row's left edge, as drawn now.
        const auto inkOf = [&](const QString &row, const char *text) {
            return ScreenInk::inkOf(popover->grab().toImage(),
                                    rowWidget(row)->findChild<QLabel *>(QLatin1String(text)), popover);
        };
        // Samples the colour 6 pixels in from the row's left edge at half its height, mapped into
        // popover coordinates. The point is scaled by the image's device pixel ratio to index
        // physical pixels, so at ratio 2 the point (6, 20) reads pixel (12, 40). Returns its
        // lightness, from 0 to 255.
        const auto fillOf = [&](const QString &row) {
            const QImage image = ScreenInk::flattened(popover->grab().toImage());
            const QPoint at = rowWidget(row)->mapTo(popover, QPoint(6, rowWidget(row)->height() / 2));
            return image.pixelColor(at * image.devicePixelRatio()).lightness();
        };
        QTRY_COMPARE(popoverHeight(), 720.0);
        // Steps past the appear animation, so the render and ink checks see rows at rest.
        clock.step(LazyRowStack::appearDuration);
        render(QStringLiteral("long"));
        // Divides the grabbed physical size by the device pixel ratio, giving the logical 340 by
        // 720.
        QCOMPARE(popover->grab().toImage().size() / popover->devicePixelRatioF(), QSize(340, 720));
        QVERIFY(ScreenInk::isPrimaryInk(inkOf(QStringLiteral("api-server"), "nameText")));
        QVERIFY(ScreenInk::isSecondaryInk(inkOf(QStringLiteral("api-server"), "commandText")));
        QVERIFY(ScreenInk::isPrimaryInk(inkOf(QStringLiteral("Tools"), "nameText")));
        m_content->toggleExpand(tools.id);
        clock.step(LazyRowStack::appearDuration);
        render(QStringLiteral("expanded-folder"));
        // A member shows its command alone, as its title.
        QVERIFY(!rowWidget(QStringLiteral("docs"))->findChild<QLabel *>(QStringLiteral("nameText")));
        QVERIFY(ScreenInk::isPrimaryInk(inkOf(QStringLiteral("docs"), "commandText")));
        // Two unhovered members share this fill, which serves as the baseline for the hover check.
        const int restingFill = fillOf(QStringLiteral("docs"));
        QCOMPARE(fillOf(QStringLiteral("lint")), restingFill);
        hover(environmentRow(QStringLiteral("docs")));
        // 200 ms lets the hover fill fade in, as in the tunnel case.
        clock.step(200);
        render(QStringLiteral("hovered-row"));
        QVERIFY2(
            fillOf(QStringLiteral("docs")) > restingFill,
            qPrintable(QStringLiteral("%1 against %2").arg(fillOf(QStringLiteral("docs"))).arg(restingFill)));
        // The hover fill stays on the hovered row only.
        QCOMPARE(fillOf(QStringLiteral("lint")), restingFill);
        // Typed in capitals, the text still matches the lower-case service names.
        list()->findChild<QLineEdit *>(QStringLiteral("searchField"))->setText(QStringLiteral("SERVICE-1"));
        clock.step(LazyRowStack::appearDuration);
        render(QStringLiteral("search"));
        // Counts only the visible rows, since built rows may be hidden.
        const QList<QWidget *> built = list()->rows()->builtWidgets();
        // service-1 and service-10 to 13
        QCOMPARE(
            std::count_if(built.cbegin(), built.cend(), [](const QWidget *row) { return row->isVisible(); }),
            5);
        QVERIFY(ScreenInk::isPrimaryInk(inkOf(QStringLiteral("service-1"), "nameText")));
    }
};

TOLVIN_TEST_MAIN(TestEnvironmentsListRowActions)
#include "tst_EnvironmentsListRowActions.moc"
