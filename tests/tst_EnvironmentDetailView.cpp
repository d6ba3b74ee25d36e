/*
 * Tests EnvironmentDetailView through EnvironmentDetailViewFixture. Each test adds records to the
 * fixture's store, sets their run state, shows the view and then reads its rows and grid cells by
 * object name, or clicks them. Requests to the desktop are captured by a RecordingLauncher that is
 * in scope while a cell is clicked. Copy feedback timing is driven by TimerSteps and an
 * AnimationClock stepped in 16 ms frames. RunStopRowBuilds checks that one store change rebuilds
 * the screen exactly once.
 */
#include "AnimationClock.h"
#include "CrossFade.h"
#include "EnvironmentDetailViewFixture.h"
#include "RecordingLauncher.h"
#include "ScreenImage.h"
#include "TerminalScripts.h"
#include "TestRecords.h"
#include "TestSandbox.h"
#include "TimerSteps.h"

#include "Models/IDEType.h"
#include "Platform/ProcessSignals.h"
#include "Services/EnvironmentStore.h"
#include "Services/ProcessManager.h"
#include "Services/TunnelManager.h"
#include "Views/EnvironmentDetailView.h"
#include "Views/Helpers/ActionGridButton.h"
#include "Views/Helpers/ActionRow.h"
#include "Views/Helpers/AlertOverlay.h"
#include "Views/Helpers/Colors.h"
#include "Views/Helpers/DetailRow.h"
#include "Views/Helpers/Fade.h"
#include "Views/IconEditorView.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>
#include <optional>

namespace {

// Counts the Run and Stop rows built anywhere: each build of the detail screen's blocks makes one.
class RunStopRowBuilds : public QObject {
public:
    // Installed on the application, so ChildAdded for every object anywhere reaches it. Qt removes
    // the filter when this object is destroyed, so counting lasts exactly for its scope.
    RunStopRowBuilds() { qApp->installEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::ChildAdded) {
            // The name is read when the event arrives, so only children already named by then are
            // counted.
            const QString name = static_cast<QChildEvent *>(event)->child()->objectName();
            if (name == u"runButton" || name == u"stopButton")
                ++m_count;
        }
        // Returning false lets every event through unchanged.
        return false;
    }

private:
    int m_count = 0;
};

} // namespace

class TestEnvironmentDetailView : public EnvironmentDetailViewFixture {
    Q_OBJECT

private Q_SLOTS:
    void showsRowsAndCellsForTheState_data() {
        QTest::addColumn<int>("ide");
        QTest::addColumn<bool>("hasPort");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("logPresent");
        QTest::addColumn<QStringList>("labels");
        // Each string is one grid row, its cell labels joined by '|'. Rows hold at most three
        // cells, so four cells give "a|b|c" and "d".
        QTest::addColumn<QStringList>("grid");
        const QStringList basic{QStringLiteral("Command"), QStringLiteral("Directory")};
        QTest::newRow("stopped, no editor, never ran")
            << int(IDEType::None) << false << false << false << basic
            << QStringList{QStringLiteral("Terminal|Files|Copy Path")};
        QTest::newRow("stopped with a port and a log, no editor")
            << int(IDEType::None) << true << false << true << basic
            << QStringList{QStringLiteral("Terminal|Last Output|Files"), QStringLiteral("Copy Path")};
        QTest::newRow("stopped with editor and log")
            << int(IDEType::Zed) << true << false << true << (basic + QStringList{QStringLiteral("IDE")})
            << QStringList{QStringLiteral("Terminal|Last Output|Zed"), QStringLiteral("Files|Copy Path")};
        // While running, Last Output leaves the grid even though a log exists. The port adds a
        // Port row and a localhost:4301 cell.
        QTest::newRow("running with a port and a log")
            << int(IDEType::VSCode) << true << true << true
            << (basic + QStringList{QStringLiteral("IDE"), QStringLiteral("Port")})
            << QStringList{QStringLiteral("Terminal|VS Code|Files"),
                           QStringLiteral("Copy Path|localhost:4301")};
        QTest::newRow("running without a port") << int(IDEType::None) << false << true << false << basic
                                                << QStringList{QStringLiteral("Terminal|Files|Copy Path")};
    }

    void showsRowsAndCellsForTheState() {
        QFETCH(int, ide);
        QFETCH(bool, hasPort);
        QFETCH(bool, running);
        QFETCH(bool, logPresent);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, grid);
        // The port 4301 appears only in the rows that set hasPort.
        const DevEnvironment record = environment(QStringLiteral("api"), IDEType(ide),
                                                  hasPort ? std::optional<qint64>(4301) : std::nullopt);
        m_store->add(record);
        // Written before the view is shown, so the first build already sees the log.
        if (logPresent)
            TestSandbox::writeFile(ProcessManager::logFileURL(record.id), "old output\n");
        // The fixture's live process pid marks the record running.
        if (running)
            m_store->setRunning(record.id, m_process->pid());
        show(stored(record.id));
        QCOMPARE(detailLabels(), labels);
        QCOMPARE(gridRows(), grid);
        QCOMPARE(find<QLabel>(QStringLiteral("detailName"))->text(), QStringLiteral("api"));
        QCOMPARE(find<QLabel>(QStringLiteral("detailStatus"))->text(),
                 running ? QStringLiteral("Running") : QStringLiteral("Stopped"));
        // Run and Stop never show together.
        QCOMPARE(find(QStringLiteral("runButton")) != nullptr, !running);
        QCOMPARE(find(QStringLiteral("stopButton")) != nullptr, running);
        if (hasPort && running) {
            // Only requests made while this object exists are recorded.
            RecordingLauncher launcher;
            find<QAbstractButton>(QStringLiteral("browserCell"))->click();
            QCOMPARE(launcher.requests,
                     QList<RecordingLauncher::Request>({RecordingLauncher::Request::openUrl(
                         QUrl(QStringLiteral("http://localhost:4301")))}));
        }
        // Leaves the record stopped before the next row.
        m_store->setStopped(record.id);
    }

    // Run and Stop go through the process manager and the store with a real command; the screen follows
    // the store, and a run leaves a log for the "Last Output" cell.
    void runsAndStopsTheCommand() {
        makeTunnelManager();
        DevEnvironment record = environment(QStringLiteral("sleeper"), IDEType::None, 4302);
        m_store->add(record);
        // Clicks Run on the screen and returns the record as stored afterwards, with its pid.
        const DevEnvironment running = runThroughTheScreen(record);
        QCOMPARE(running.status, RunStatus::Running);
        QVERIFY(running.pid);
        QVERIFY(ProcessSignals::exists(*running.pid));
        QCOMPARE(m_view->environment().pid, running.pid);
        QCOMPARE(find<QLabel>(QStringLiteral("detailStatus"))->text(), QStringLiteral("Running"));
        QVERIFY(find(QStringLiteral("portRow")));
        QVERIFY(!find(QStringLiteral("runButton")));

        find<QAbstractButton>(QStringLiteral("stopButton"))->click();
        QCOMPARE(stored(record.id).status, RunStatus::Stopped);
        // The store turns Stopped at once, but the process may take up to 10 s to disappear.
        QTRY_VERIFY_WITH_TIMEOUT(!ProcessSignals::exists(*running.pid), 10000);
        QVERIFY(find(QStringLiteral("runButton")));
        QVERIFY(!find(QStringLiteral("portRow")));
        // The run left a log, so Last Output is now in the first grid row.
        QCOMPARE(gridRows().first(), QStringLiteral("Terminal|Last Output|Files"));
    }

    void copyPathFeedbackEndsASecondAfterTheFirstCopy() {
        DevEnvironment record = environment(QStringLiteral("api"));
        m_store->add(record);
        show(record);
        // Re-finds the cell on each call, because the view may have replaced it.
        const auto label = [&] { return find<ActionGridButton>(QStringLiteral("copyPathCell"))->label(); };
        QElapsedTimer sinceFirst;
        sinceFirst.start();
        find<QAbstractButton>(QStringLiteral("copyPathCell"))->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), record.workingDirectory);
        QCOMPARE(label(), QStringLiteral("Copied!"));
        // A second copy half-way; the first copy's second ends the feedback of both.
        TimerSteps steps;
        bool copiedAfterTheSecond = false;
        // Stays unset if the 1000 ms step never runs, which then fails the comparison with false.
        std::optional<bool> copiedWhenTheFirstsSecondIsUp;
        QString labelThen;
        steps.after(500, [&] {
            find<QAbstractButton>(QStringLiteral("copyPathCell"))->click();
            // Read right after the second copy; the feedback must still be on.
            copiedAfterTheSecond = m_view->showsCopied();
        });
        steps.after(1000, [&] {
            copiedWhenTheFirstsSecondIsUp = m_view->showsCopied();
            labelThen = label();
        });
        qint64 endedAt = -1;
        // Runs the steps until the feedback is off and records, in endedAt, the time since the
        // first click.
        QVERIFY(steps.run([&] { return !m_view->showsCopied(); }, sinceFirst, endedAt));
        QVERIFY(copiedAfterTheSecond);
        QCOMPARE(copiedWhenTheFirstsSecondIsUp, std::optional<bool>(false));
        QCOMPARE(labelThen, QStringLiteral("Copy Path"));
        // endedAt below 1000 would mean the feedback ended before the first copy's second was up.
        QVERIFY2(endedAt >= 1000, qPrintable(QString::number(endedAt)));
    }

    // "Copied!" eases in over 0.15 s and back out over 0.15 s a second later: the cell's old look fades
    // out as the new one fades in, slowly at first when it comes (ease-in), quickly at first when it goes
    // (ease-out), never lighter than either look at rest.
    void copyPathFeedbackEasesInAndOut() {
        DevEnvironment record = environment(QStringLiteral("api"));
        m_store->add(record);
        // Created before the view is shown, so the transition below advances the fade itself in 16
        // ms steps.
        AnimationClock clock;
        show(record);
        // As in the popover: the fade's frames are looked at over a dark backdrop.
        Colors::applyDarkPalette(m_view.get());
        // Grabbing the view's pixels needs an exposed window.
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        const auto cell = [&] { return find(QStringLiteral("copyPathCell")); };
        const auto cellPicture = [&] {
            return m_view->grab(QRect(cell()->mapTo(m_view.get(), QPoint()), cell()->size())).toImage();
        };
        // One transition, a frame every 16 ms until it is over: the new look's opacity in each frame. The
        // frames lie between the looks at rest, never lighter than both, and end on the new look.
        const auto transition = [&](const QImage &before, const QString &name, QList<qreal> &opacities) {
            QList<QImage> frames;
            // The loop runs one step past Fade::defaultDuration, so the last frame is at rest. At
            // the 0.15 s named above that is 10 frames, from 16 to 160 ms.
            for (int elapsed = 16; elapsed <= Fade::defaultDuration + 16; elapsed += 16) {
                clock.step(16);
                const auto *effect = qobject_cast<QGraphicsOpacityEffect *>(cell()->graphicsEffect());
                // Once the fade removes its effect, the cell counts as fully shown (1.0).
                opacities.append(effect ? effect->opacity() : 1.0);
                frames.append(cellPicture());
                // At 112 ms the whole view is saved as a named image.
                if (elapsed == 112)
                    QVERIFY(ScreenImage::save(m_view->grab().toImage(), name));
            }
            qDebug() << name << "opacities" << opacities;
            // After the fade, neither the effect nor the picture of the old look may remain.
            QVERIFY(!cell()->graphicsEffect());
            QTRY_VERIFY(!m_view->findChild<QWidget *>(QStringLiteral("fadingPicture")));
            const QImage after = frames.last();
            QVERIFY(after != before);
            // Index 4 is the frame at 80 ms, about half-way.
            const QImage &halfWay = frames.at(4);
            QVERIFY(halfWay != before && halfWay != after);
            // An empty string means no frame is lighter than both looks at rest.
            QCOMPARE(CrossFade::lighterThanAtRest(before, after, frames, before.rect()), QString());
            // The new look's opacity never drops from one frame to the next.
            for (qsizetype index = 1; index < opacities.size(); ++index)
                QVERIFY(opacities.at(index) >= opacities.at(index - 1));
        };

        const QImage copyPath = cellPicture();
        find<QAbstractButton>(QStringLiteral("copyPathCell"))->click();
        QCOMPARE(find<ActionGridButton>(QStringLiteral("copyPathCell"))->label(), QStringLiteral("Copied!"));
        QList<qreal> in;
        transition(copyPath, QStringLiteral("detail-copied-112ms"), in);
        // A failed QVERIFY inside the lambda returns only from the lambda, so the test stops here
        // instead.
        if (QTest::currentTestFailed())
            return;
        // Ease-in: slow at first, a third of the time in still nearly the old look.
        QVERIFY(in.at(0) > 0 && in.at(2) < 0.1);
        const QImage copied = cellPicture();

        // Waits up to 10 s for the feedback to end; its end starts the fade back.
        QTRY_VERIFY_WITH_TIMEOUT(!m_view->showsCopied(), 10000);
        QList<qreal> out;
        transition(copied, QStringLiteral("detail-copy-path-back-112ms"), out);
        if (QTest::currentTestFailed())
            return;
        // Ease-out: quick at first, a third of the time in mostly the old look again.
        QVERIFY(out.at(2) > 0.6 && out.at(2) < 1);
        // After fading back, the cell matches its first picture pixel for pixel.
        QCOMPARE(cellPicture(), copyPath);
    }

    // Terminal shows the live output while the environment runs and opens a terminal at its folder once
    // it stopped; Last Output shows what its last run wrote.
    void terminalCellsShowTheOutputOfTheState_data() {
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<TerminalScripts::Shown>("shown");
        QTest::newRow("Terminal while running")
            << true << "terminalCell" << TerminalScripts::Shown::LiveOutput;
        QTest::newRow("Terminal once stopped") << false << "terminalCell" << TerminalScripts::Shown::Folder;
        QTest::newRow("Last Output") << false << "lastOutputCell" << TerminalScripts::Shown::LastOutput;
    }

    void terminalCellsShowTheOutputOfTheState() {
        QFETCH(bool, running);
        QFETCH(QString, cell);
        QFETCH(TerminalScripts::Shown, shown);
        const DevEnvironment record = environment(QStringLiteral("api"));
        m_store->add(record);
        // Written before the view is shown, so Last Output is offered where the state allows it.
        TestSandbox::writeFile(ProcessManager::logFileURL(record.id), "listening\n");
        if (running)
            m_store->setRunning(record.id, m_process->pid());
        show(stored(record.id));
        RecordingLauncher launcher;
        find<QAbstractButton>(cell)->click();
        // TerminalScripts::request builds the request expected for this kind of display, the
        // record's id and its folder.
        QCOMPARE(launcher.requests, QList<RecordingLauncher::Request>({TerminalScripts::request(
                                        shown, record.id, record.workingDirectory)}));
    }

    void headerActions() {
        RecordingLauncher launcher;
        DevEnvironment record = environment(QStringLiteral("api"), IDEType::Cursor);
        m_store->add(record);
        m_store->setRunning(record.id, m_process->pid());
        show(stored(record.id));
        // The Files cell asks the launcher to open the record's working directory.
        find<QAbstractButton>(QStringLiteral("finderCell"))->click();
        QCOMPARE(launcher.requests, QList<RecordingLauncher::Request>(
                                        {RecordingLauncher::Request::openFolder(record.workingDirectory)}));
        find<QAbstractButton>(QStringLiteral("editButton"))->click();
        QCOMPARE(m_edits.size(), 1);
        // The edit request carries the record as stored, with its running pid and status.
        QCOMPARE(m_edits.first().pid, std::optional<qint32>(m_process->pid()));
        QCOMPARE(m_edits.first().status, RunStatus::Running);
        find<QAbstractButton>(QStringLiteral("backButton"))->click();
        QCOMPARE(m_backs, 1);
        m_store->setStopped(record.id);
    }

    // Leaving the screen, by Back or as it goes, never changes a share.

    void deleteAsksAndLeavesTheProcess_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("cancel") << false;
        QTest::newRow("delete") << true;
    }

    void deleteAsksAndLeavesTheProcess() {
        QFETCH(bool, confirm);
        m_fakes->write(QStringLiteral("cloudflared"),
                       "echo \"INF |  " + tunnelUrl + "  |\" >&2\nexec sleep 60");
        makeTunnelManager();
        // Quotes in the name show that the alert title wraps the name as given, without escaping.
        DevEnvironment record = environment(QStringLiteral("my \"api\""), IDEType::None, 4306);
        m_store->add(record);
        const DevEnvironment running = runThroughTheScreen(record);
        find<QAbstractButton>(QStringLiteral("shareButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_tunnels->state(record.id).isActive(), 20000);
        find<QAbstractButton>(QStringLiteral("deleteButton"))->click();
        // Found with an empty object name.
        auto *alert = find<AlertOverlay>(QString());
        QVERIFY(alert);
        QCOMPARE(alert->title(), QStringLiteral("Delete \"my \"api\"\"?"));
        QCOMPARE(find<QLabel>(QStringLiteral("alertMessage"))->text(),
                 QStringLiteral("This environment will be permanently removed."));
        find<QAbstractButton>(confirm ? QStringLiteral("alertDestructiveButton")
                                      : QStringLiteral("alertCancelButton"))
            ->click();
        // Once the record is removed, stored() returns a record with a different id.
        QCOMPARE(stored(record.id).id == record.id, !confirm);
        QCOMPARE(m_backs, confirm ? 1 : 0);
        // The share ends only when the record is deleted.
        QCOMPARE(m_tunnels->state(record.id).isActive(), !confirm);
        // The process outlives the record either way, so the test ends its tree itself.
        QVERIFY(ProcessSignals::exists(*running.pid));
        if (confirm)
            ProcessManager::terminateProcessTree(*running.pid);
    }

    // Each change of the store notifies once per step (an edit replaces the record and then gives it back
    // its run state; a run sets the state and then the process; deleting a folder frees its members one
    // by one): the screen is built once for the change, from the record as the change left it.
    void followsEachChangeOfTheStoreOnce_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("status");
        QTest::newRow("edit") << QStringLiteral("edit") << QStringLiteral("api two")
                              << QStringLiteral("Stopped");
        QTest::newRow("run") << QStringLiteral("run") << QStringLiteral("api") << QStringLiteral("Running");
        QTest::newRow("its folder deleted")
            << QStringLiteral("folder delete") << QStringLiteral("api") << QStringLiteral("Stopped");
    }

    void followsEachChangeOfTheStoreOnce() {
        QFETCH(QString, change);
        QFETCH(QString, name);
        QFETCH(QString, status);
        // The folder has four members, so deleting it frees them in four steps, each notifying the
        // store.
        const EnvironmentFolder folder = TestRecords::folder(QStringLiteral("Clients"));
        m_store->addFolder(folder);
        DevEnvironment record = environment(QStringLiteral("api"));
        record.folderId = folder.id;
        m_store->add(record);
        for (const char *member : {"web", "worker", "docs"}) {
            DevEnvironment other = environment(QString::fromLatin1(member));
            other.folderId = folder.id;
            m_store->add(other);
        }
        show(record);

        // Created after show, so the first build is not counted.
        const RunStopRowBuilds builds;
        if (change == u"edit") {
            record.name = name;
            m_store->update(record);
        } else if (change == u"run") {
            m_store->setRunning(record.id, m_process->pid());
        } else {
            m_store->deleteFolder(folder);
        }
        QCOMPARE(builds.count(), 1);
        // The screen holds the record as the change left it, not an intermediate step.
        QCOMPARE(m_view->environment(), stored(record.id));
        QCOMPARE(find<QLabel>(QStringLiteral("detailName"))->text(), name);
        QCOMPARE(find<QLabel>(QStringLiteral("detailStatus"))->text(), status);
    }

    void iconFollowsTheName() {
        DevEnvironment record = environment(QStringLiteral("api"));
        m_store->add(record);
        show(record);
        // The key is "env_" followed by the name, so a rename changes it.
        QCOMPARE(m_view->iconEditor()->rawKey(), QStringLiteral("env_api"));
        // Editing mode must survive the rename below.
        m_view->iconEditor()->toggleEditing();
        record.name = QStringLiteral("api two");
        m_store->update(record);
        QCOMPARE(m_view->iconEditor()->rawKey(), QStringLiteral("env_api two"));
        QCOMPARE(find<QLabel>(QStringLiteral("detailName"))->text(), QStringLiteral("api two"));
        QVERIFY(m_view->iconEditor()->isEditing());
    }
};

TOLVIN_TEST_MAIN(TestEnvironmentDetailView)
#include "tst_EnvironmentDetailView.moc"
