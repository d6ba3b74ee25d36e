#include "AnimationClock.h"
#include "CrossFade.h"
#include "FakeTunnelClients.h"
#include "HeldProcess.h"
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

const QString tunnelUrl = QStringLiteral("https://quick-brown-fox.trycloudflare.com");

// One that runs for real, in a folder that exists.
DevEnvironment environment(const QString &name, IDEType ide = IDEType::None,
                           std::optional<qint64> port = std::nullopt) {
    DevEnvironment record = TestRecords::environment(name, std::nullopt, QStringLiteral("sleep 60"));
    record.workingDirectory = QDir::tempPath();
    record.ide = ide;
    record.port = port;
    return record;
}

// Counts the Run and Stop rows built anywhere: each build of the detail screen's blocks makes one.
class RunStopRowBuilds : public QObject {
public:
    RunStopRowBuilds() { qApp->installEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::ChildAdded) {
            const QString name = static_cast<QChildEvent *>(event)->child()->objectName();
            if (name == u"runButton" || name == u"stopButton")
                ++m_count;
        }
        return false;
    }

private:
    int m_count = 0;
};

} // namespace

class TestEnvironmentDetailView : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeTunnelClients> m_fakes;
    std::unique_ptr<EnvironmentStore> m_store;
    std::unique_ptr<TunnelManager> m_tunnels;
    std::unique_ptr<EnvironmentDetailView> m_view;
    // The live process of records shown as running; it outlives cleanup(), which ends their processes.
    std::unique_ptr<HeldProcess> m_process = std::make_unique<HeldProcess>();
    int m_backs = 0;
    QList<DevEnvironment> m_edits;

    // A tunnel manager that has looked up the fake clients written so far.
    void makeTunnelManager() {
        m_view.reset();
        m_tunnels = std::make_unique<TunnelManager>();
        QSignalSpy published(m_tunnels.get(), &TunnelManager::installedProvidersChanged);
        QVERIFY(published.wait(20000));
    }

    EnvironmentDetailView *show(const DevEnvironment &record) {
        m_view = std::make_unique<EnvironmentDetailView>(
            record, m_store.get(), m_tunnels.get(), [this] { ++m_backs; },
            [this](const DevEnvironment &edited) { m_edits.append(edited); });
        m_view->resize(340, 520);
        m_view->show();
        return m_view.get();
    }

    DevEnvironment stored(const QUuid &id) const {
        for (const DevEnvironment &record : m_store->environments())
            if (record.id == id)
                return record;
        return {};
    }

    template <typename T = QWidget> T *find(const QString &name) const {
        return m_view->findChild<T *>(name);
    }

    QStringList detailLabels() const {
        QStringList labels;
        for (const DetailRow *row : m_view->findChildren<DetailRow *>())
            labels.append(row->label());
        return labels;
    }

    // The grid's captions row by row, a row's cells joined by "|".
    QStringList gridRows() const {
        auto *grid = static_cast<QGridLayout *>(find(QStringLiteral("actionGrid"))->layout());
        QStringList rows(grid->rowCount());
        for (int index = 0; index < grid->count(); ++index) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
            const auto *cell = static_cast<ActionGridButton *>(grid->itemAt(index)->widget());
            rows[row] += (column == 0 ? QString() : QStringLiteral("|")) + cell->label();
        }
        rows.removeAll(QString());
        return rows;
    }

    // Starts the environment's command for real through the Run row.
    DevEnvironment runThroughTheScreen(const DevEnvironment &record) {
        show(record);
        find<QAbstractButton>(QStringLiteral("runButton"))->click();
        return stored(record.id);
    }

private Q_SLOTS:
    void initTestCase() { m_fakes = std::make_unique<FakeTunnelClients>(); }

    void init() {
        m_fakes->clear();
        m_store = std::make_unique<EnvironmentStore>();
        m_backs = 0;
        m_edits.clear();
    }

    void cleanup() {
        m_view.reset();
        const QList<DevEnvironment> environments = m_store->environments();
        for (const DevEnvironment &record : environments) {
            if (m_tunnels)
                m_tunnels->stopTunnel(record.id);
            if (record.pid)
                ProcessManager::terminateProcessTree(*record.pid);
            m_store->deleteEnvironment(record);
        }
        m_tunnels.reset();
        m_store.reset();
        m_process = std::make_unique<HeldProcess>();
    }

    void showsRowsAndCellsForTheState_data() {
        QTest::addColumn<int>("ide");
        QTest::addColumn<bool>("hasPort");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("logPresent");
        QTest::addColumn<QStringList>("labels");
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
        const DevEnvironment record = environment(QStringLiteral("api"), IDEType(ide),
                                                  hasPort ? std::optional<qint64>(4301) : std::nullopt);
        m_store->add(record);
        if (logPresent)
            TestSandbox::writeFile(ProcessManager::logFileURL(record.id), "old output\n");
        if (running)
            m_store->setRunning(record.id, m_process->pid());
        show(stored(record.id));
        QCOMPARE(detailLabels(), labels);
        QCOMPARE(gridRows(), grid);
        QCOMPARE(find<QLabel>(QStringLiteral("detailName"))->text(), QStringLiteral("api"));
        QCOMPARE(find<QLabel>(QStringLiteral("detailStatus"))->text(),
                 running ? QStringLiteral("Running") : QStringLiteral("Stopped"));
        QCOMPARE(find(QStringLiteral("runButton")) != nullptr, !running);
        QCOMPARE(find(QStringLiteral("stopButton")) != nullptr, running);
        if (hasPort && running) {
            RecordingLauncher launcher;
            find<QAbstractButton>(QStringLiteral("browserCell"))->click();
            QCOMPARE(launcher.requests,
                     QList<RecordingLauncher::Request>({RecordingLauncher::Request::openUrl(
                         QUrl(QStringLiteral("http://localhost:4301")))}));
        }
        m_store->setStopped(record.id);
    }

    // Run and Stop go through the process manager and the store with a real command; the screen follows
    // the store, and a run leaves a log for the "Last Output" cell.
    void runsAndStopsTheCommand() {
        makeTunnelManager();
        DevEnvironment record = environment(QStringLiteral("sleeper"), IDEType::None, 4302);
        m_store->add(record);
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
        QTRY_VERIFY_WITH_TIMEOUT(!ProcessSignals::exists(*running.pid), 10000);
        QVERIFY(find(QStringLiteral("runButton")));
        QVERIFY(!find(QStringLiteral("portRow")));
        QCOMPARE(gridRows().first(), QStringLiteral("Terminal|Last Output|Files"));
    }

    void tunnelSectionOffersTheInstalledClients_data() {
        QTest::addColumn<QStringList>("clients");
        QTest::addColumn<QString>("share");
        QTest::addColumn<QStringList>("menu");
        QTest::newRow("none") << QStringList() << QString() << QStringList();
        QTest::newRow("tunnelmole") << QStringList{QStringLiteral("tmole")}
                                    << QStringLiteral("Share via Tunnelmole") << QStringList();
        QTest::newRow("both") << QStringList{QStringLiteral("tmole"), QStringLiteral("cloudflared")}
                              << QString()
                              << QStringList{QStringLiteral("cloudflared"), QStringLiteral("tunnelmole")};
    }

    void tunnelSectionOffersTheInstalledClients() {
        QFETCH(QStringList, clients);
        QFETCH(QString, share);
        QFETCH(QStringList, menu);
        for (const QString &client : clients)
            m_fakes->write(client, QStringLiteral("exec sleep 60"));
        makeTunnelManager();
        DevEnvironment record = environment(QStringLiteral("api"), IDEType::None, 4303);
        m_store->add(record);
        m_store->setRunning(record.id, m_process->pid());
        show(stored(record.id));
        auto *shareButton = find<ActionRow>(QStringLiteral("shareButton"));
        QCOMPARE(shareButton ? shareButton->label() : QString(), share);
        auto *menuButton = find<QPushButton>(QStringLiteral("shareMenuButton"));
        QStringList items;
        if (menuButton) {
            menuButton->click();
            auto *shareMenu = find<QMenu>(QStringLiteral("shareMenu"));
            QTRY_VERIFY(shareMenu->isVisible());
            for (const QAction *action : shareMenu->actions())
                items.append(action->objectName());
        }
        QCOMPARE(items, menu);
        // The section shows only while running with a port, whatever the tunnel state.
        m_store->setStopped(record.id);
        QVERIFY(!find(QStringLiteral("shareButton")));
        QVERIFY(!find(QStringLiteral("shareMenuButton")));
    }

    // Share through the menu: connecting, then the URL row, which copies; the grid gains "Open URL" and
    // "Stop Share"; Stop Share ends only the share.
    void sharesThroughTheChosenClient() {
        m_fakes->write(QStringLiteral("tmole"), QStringLiteral("exec sleep 60"));
        m_fakes->write(QStringLiteral("cloudflared"),
                       "echo \"INF |  " + tunnelUrl + "  |\" >&2\nexec sleep 60");
        makeTunnelManager();
        const DevEnvironment running = runThroughTheScreen([this] {
            DevEnvironment record = environment(QStringLiteral("web"), IDEType::None, 4304);
            m_store->add(record);
            return record;
        }());
        QVERIFY(running.pid);
        find<QAbstractButton>(QStringLiteral("shareMenuButton"))->click();
        const QList<QAction *> items = find<QMenu>(QStringLiteral("shareMenu"))->actions();
        items.first()->trigger();
        QVERIFY(!find(QStringLiteral("shareMenu")));
        QCOMPARE(find<QLabel>(QStringLiteral("tunnelConnectingText"))->text(),
                 QStringLiteral("Connecting via Cloudflare Tunnel..."));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("tunnelURLButton")), 20000);
        QCOMPARE(find<QLabel>(QStringLiteral("tunnelURL"))->text(), tunnelUrl);
        QCOMPARE(gridRows().last(), QStringLiteral("localhost:4304|Open URL|Stop Share"));

        RecordingLauncher launcher;
        find<QAbstractButton>(QStringLiteral("openURLCell"))->click();
        QCOMPARE(launcher.requests,
                 QList<RecordingLauncher::Request>({RecordingLauncher::Request::openUrl(QUrl(tunnelUrl))}));
        find<QAbstractButton>(QStringLiteral("tunnelURLButton"))->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), tunnelUrl);
        QVERIFY(m_view->showsURLCopied());
        // The check mark eases in over the copy symbol, as Copy Path's feedback does.
        QVERIFY(find(QStringLiteral("tunnelCopyIndicator"))->graphicsEffect());
        QVERIFY(
            find(QStringLiteral("tunnelURLButton"))->findChild<QWidget *>(QStringLiteral("fadingPicture")));
        QTRY_VERIFY_WITH_TIMEOUT(!m_view->showsURLCopied(), 10000);

        find<QAbstractButton>(QStringLiteral("stopShareCell"))->click();
        QCOMPARE(m_tunnels->state(running.id), TunnelState::idle());
        QVERIFY(!find(QStringLiteral("openURLCell")));
        QVERIFY(find(QStringLiteral("shareMenuButton")));
        QCOMPARE(stored(running.id).status, RunStatus::Running);
        QVERIFY(ProcessSignals::exists(*running.pid));
    }

    void showsWhyAShareFailed() {
        m_fakes->write(QStringLiteral("cloudflared"), QStringLiteral("echo starting >&2; exit 1"));
        makeTunnelManager();
        DevEnvironment record = environment(QStringLiteral("api"), IDEType::None, 4305);
        m_store->add(record);
        const DevEnvironment running = runThroughTheScreen(record);
        find<QAbstractButton>(QStringLiteral("shareButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("tunnelError")), 20000);
        QCOMPARE(find<QLabel>(QStringLiteral("tunnelErrorMessage"))->text(),
                 QStringLiteral("Tunnel exited without providing URL"));
        QVERIFY(!find(QStringLiteral("shareButton")));
        QVERIFY(!find(QStringLiteral("openURLCell")));
        // Stop ends the tunnel with the environment.
        find<QAbstractButton>(QStringLiteral("stopButton"))->click();
        QCOMPARE(m_tunnels->state(running.id), TunnelState::idle());
        QVERIFY(!find(QStringLiteral("tunnelError")));
    }

    // The feedback ends one second after the first copy of a series.
    void copyPathFeedbackEndsASecondAfterTheFirstCopy() {
        DevEnvironment record = environment(QStringLiteral("api"));
        m_store->add(record);
        show(record);
        const auto label = [&] { return find<ActionGridButton>(QStringLiteral("copyPathCell"))->label(); };
        QElapsedTimer sinceFirst;
        sinceFirst.start();
        find<QAbstractButton>(QStringLiteral("copyPathCell"))->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), record.workingDirectory);
        QCOMPARE(label(), QStringLiteral("Copied!"));
        // A second copy half-way; the first copy's second ends the feedback of both.
        TimerSteps steps;
        bool copiedAfterTheSecond = false;
        std::optional<bool> copiedWhenTheFirstsSecondIsUp;
        QString labelThen;
        steps.after(500, [&] {
            find<QAbstractButton>(QStringLiteral("copyPathCell"))->click();
            copiedAfterTheSecond = m_view->showsCopied();
        });
        steps.after(1000, [&] {
            copiedWhenTheFirstsSecondIsUp = m_view->showsCopied();
            labelThen = label();
        });
        qint64 endedAt = -1;
        QVERIFY(steps.run([&] { return !m_view->showsCopied(); }, sinceFirst, endedAt));
        QVERIFY(copiedAfterTheSecond);
        QCOMPARE(copiedWhenTheFirstsSecondIsUp, std::optional<bool>(false));
        QCOMPARE(labelThen, QStringLiteral("Copy Path"));
        QVERIFY2(endedAt >= 1000, qPrintable(QString::number(endedAt)));
    }

    // "Copied!" eases in over 0.15 s and back out over 0.15 s a second later: the cell's old look fades
    // out as the new one fades in, slowly at first when it comes (ease-in), quickly at first when it goes
    // (ease-out), never lighter than either look at rest.
    void copyPathFeedbackEasesInAndOut() {
        DevEnvironment record = environment(QStringLiteral("api"));
        m_store->add(record);
        AnimationClock clock;
        show(record);
        // As in the popover: the fade's frames are looked at over a dark backdrop.
        Colors::applyDarkPalette(m_view.get());
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        const auto cell = [&] { return find(QStringLiteral("copyPathCell")); };
        const auto cellPicture = [&] {
            return m_view->grab(QRect(cell()->mapTo(m_view.get(), QPoint()), cell()->size())).toImage();
        };
        // One transition, a frame every 16 ms until it is over: the new look's opacity in each frame. The
        // frames lie between the looks at rest, never lighter than both, and end on the new look.
        const auto transition = [&](const QImage &before, const QString &name, QList<qreal> &opacities) {
            QList<QImage> frames;
            for (int elapsed = 16; elapsed <= Fade::defaultDuration + 16; elapsed += 16) {
                clock.step(16);
                const auto *effect = qobject_cast<QGraphicsOpacityEffect *>(cell()->graphicsEffect());
                opacities.append(effect ? effect->opacity() : 1.0);
                frames.append(cellPicture());
                if (elapsed == 112)
                    QVERIFY(ScreenImage::save(m_view->grab().toImage(), name));
            }
            qDebug() << name << "opacities" << opacities;
            QVERIFY(!cell()->graphicsEffect());
            QTRY_VERIFY(!m_view->findChild<QWidget *>(QStringLiteral("fadingPicture")));
            const QImage after = frames.last();
            QVERIFY(after != before);
            const QImage &halfWay = frames.at(4);
            QVERIFY(halfWay != before && halfWay != after);
            QCOMPARE(CrossFade::lighterThanAtRest(before, after, frames, before.rect()), QString());
            for (qsizetype index = 1; index < opacities.size(); ++index)
                QVERIFY(opacities.at(index) >= opacities.at(index - 1));
        };

        const QImage copyPath = cellPicture();
        find<QAbstractButton>(QStringLiteral("copyPathCell"))->click();
        QCOMPARE(find<ActionGridButton>(QStringLiteral("copyPathCell"))->label(), QStringLiteral("Copied!"));
        QList<qreal> in;
        transition(copyPath, QStringLiteral("detail-copied-112ms"), in);
        if (QTest::currentTestFailed())
            return;
        // Ease-in: slow at first, a third of the time in still nearly the old look.
        QVERIFY(in.at(0) > 0 && in.at(2) < 0.1);
        const QImage copied = cellPicture();

        QTRY_VERIFY_WITH_TIMEOUT(!m_view->showsCopied(), 10000);
        QList<qreal> out;
        transition(copied, QStringLiteral("detail-copy-path-back-112ms"), out);
        if (QTest::currentTestFailed())
            return;
        // Ease-out: quick at first, a third of the time in mostly the old look again.
        QVERIFY(out.at(2) > 0.6 && out.at(2) < 1);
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
        TestSandbox::writeFile(ProcessManager::logFileURL(record.id), "listening\n");
        if (running)
            m_store->setRunning(record.id, m_process->pid());
        show(stored(record.id));
        RecordingLauncher launcher;
        find<QAbstractButton>(cell)->click();
        QCOMPARE(launcher.requests, QList<RecordingLauncher::Request>({TerminalScripts::request(
                                        shown, record.id, record.workingDirectory)}));
    }

    void headerActions() {
        RecordingLauncher launcher;
        DevEnvironment record = environment(QStringLiteral("api"), IDEType::Cursor);
        m_store->add(record);
        m_store->setRunning(record.id, m_process->pid());
        show(stored(record.id));
        find<QAbstractButton>(QStringLiteral("finderCell"))->click();
        QCOMPARE(launcher.requests, QList<RecordingLauncher::Request>(
                                        {RecordingLauncher::Request::openFolder(record.workingDirectory)}));
        find<QAbstractButton>(QStringLiteral("editButton"))->click();
        QCOMPARE(m_edits.size(), 1);
        QCOMPARE(m_edits.first().pid, std::optional<qint32>(m_process->pid()));
        QCOMPARE(m_edits.first().status, RunStatus::Running);
        find<QAbstractButton>(QStringLiteral("backButton"))->click();
        QCOMPARE(m_backs, 1);
        m_store->setStopped(record.id);
    }

    // Leaving the screen, by Back or as it goes, never changes a share.
    void leavingTheScreenKeepsTheShare() {
        m_fakes->write(QStringLiteral("cloudflared"),
                       "echo \"INF |  " + tunnelUrl + "  |\" >&2\nexec sleep 60");
        makeTunnelManager();
        DevEnvironment record = environment(QStringLiteral("api"), IDEType::None, 4307);
        m_store->add(record);
        runThroughTheScreen(record);
        find<QAbstractButton>(QStringLiteral("shareButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("tunnelURLButton")), 20000);
        const TunnelState shared = m_tunnels->state(record.id);
        QVERIFY(shared.isActive());
        QSignalSpy changes(m_tunnels.get(), &TunnelManager::tunnelStatesChanged);
        find<QAbstractButton>(QStringLiteral("backButton"))->click();
        QCOMPARE(m_backs, 1);
        m_view.reset();
        QCoreApplication::processEvents();
        QCOMPARE(changes.count(), 0);
        QCOMPARE(m_tunnels->state(record.id), shared);
    }

    // Delete asks first; "Delete" removes the record and goes back, leaving the process running but
    // ending its share, which would have no control left.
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
        DevEnvironment record = environment(QStringLiteral("my \"api\""), IDEType::None, 4306);
        m_store->add(record);
        const DevEnvironment running = runThroughTheScreen(record);
        find<QAbstractButton>(QStringLiteral("shareButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_tunnels->state(record.id).isActive(), 20000);
        find<QAbstractButton>(QStringLiteral("deleteButton"))->click();
        auto *alert = find<AlertOverlay>(QString());
        QVERIFY(alert);
        QCOMPARE(alert->title(), QStringLiteral("Delete \"my \"api\"\"?"));
        QCOMPARE(find<QLabel>(QStringLiteral("alertMessage"))->text(),
                 QStringLiteral("This environment will be permanently removed."));
        find<QAbstractButton>(confirm ? QStringLiteral("alertDestructiveButton")
                                      : QStringLiteral("alertCancelButton"))
            ->click();
        QCOMPARE(stored(record.id).id == record.id, !confirm);
        QCOMPARE(m_backs, confirm ? 1 : 0);
        QCOMPARE(m_tunnels->state(record.id).isActive(), !confirm);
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
        QCOMPARE(m_view->environment(), stored(record.id));
        QCOMPARE(find<QLabel>(QStringLiteral("detailName"))->text(), name);
        QCOMPARE(find<QLabel>(QStringLiteral("detailStatus"))->text(), status);
    }

    void iconFollowsTheName() {
        DevEnvironment record = environment(QStringLiteral("api"));
        m_store->add(record);
        show(record);
        QCOMPARE(m_view->iconEditor()->rawKey(), QStringLiteral("env_api"));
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
