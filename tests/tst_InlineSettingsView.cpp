/*
 * Tests the inline settings screen inside a full application fixture. Each case starts the
 * application, moves the popover's content view to the settings screen and clicks rows found by
 * object name. File panels come from a fake built on a PanelScript: a case fills in the answer and
 * path before a click, then reads back whether a panel ran, its folder, modes and filters. Export
 * and import therefore run without real dialogs. Cases fill the store with folders and
 * environments, one marked running under a held process, and compare store contents and data files
 * before and after an action. The status line is read from rendered pixels, so a clipped line does
 * not pass as its text.
 */
#include "AnimationClock.h"
#include "AppFixture.h"
#include "FakePanel.h"
#include "FakeTunnelClients.h"
#include "FileSizeLimit.h"
#include "HeldProcess.h"
#include "RecordingLauncher.h"
#include "ScreenInk.h"
#include "TestRecords.h"
#include "TestSandbox.h"
#include "TimerSteps.h"

#include "App/AppDelegate.h"
#include "App/Popover.h"
#include "Platform/LoginItem.h"
#include "Services/AppConstants.h"
#include "Services/EnvironmentStore.h"
#include "Services/TunnelManager.h"
#include "Views/ContentView.h"
#include "Views/Helpers/SwitchToggle.h"
#include "Views/SettingsView/InlineSettingsView.h"
#include "Views/SettingsView/SettingRow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QSignalSpy>

#include <memory>
#include <optional>

namespace {

using TestRecords::environment;

} // namespace

class TestInlineSettingsView : public QObject {
    Q_OBJECT

private:
    // Created and started in init and reset in cleanup, so every case runs against a fresh
    // application.
    std::unique_ptr<AppFixture> m_app;
    // The process of records a case shows as running; it outlives the application, which ends it.
    std::unique_ptr<HeldProcess> m_process = std::make_unique<HeldProcess>();
    // Owned by the application; valid only until cleanup resets m_app.
    ContentView *m_content = nullptr;
    // The panel factory keeps a pointer to this member. Assigning a new PanelScript therefore
    // resets what the next panel sees, without installing a new factory.
    PanelScript m_panel;
    // A new backups folder in the sandbox for each case; export and import paths point into it.
    QString m_folder;

    EnvironmentStore *store() const { return m_app->store(); }

    // Navigates, then casts whatever screen is now shown to the settings view.
    InlineSettingsView *openSettings() {
        m_content->navigate(PopoverScreen::settings(), true);
        return qobject_cast<InlineSettingsView *>(m_content->screenWidget());
    }

    // Clicks a third of the way across the row, halfway down, so the press lands on the row
    // itself. A failed lookup returns only from this helper.
    static void click(QWidget *settings, const char *name) {
        auto *row = settings->findChild<QWidget *>(QString::fromLatin1(name));
        QVERIFY2(row, name);
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 3, row->height() / 2));
    }

    // The status line's text as it shows: empty while hidden, marked where its glyphs are not drawn whole.
    static QString statusLine(QWidget *settings) {
        auto *line = settings->findChild<QLabel *>(QStringLiteral("statusLine"));
        // A hidden line reads as an empty string, which is what a cleared status is compared to.
        if (!line->isVisibleTo(settings))
            return {};
        // Compares how many rows of ink the line's area holds in the flattened grab with the same
        // text drawn whole, in the same font, ink and background. Fewer rows on screen mean the
        // glyphs are clipped, and the " (cut)" tag then makes any comparison with the plain text
        // fail.
        const QImage image = ScreenInk::flattened(settings->grab().toImage());
        const QRect area(line->mapTo(settings, QPoint(0, 0)), line->size());
        const QImage whole =
            ScreenInk::drawnWhole(line->text(), line->font(), ScreenInk::inkOf(image, line, settings),
                                  image.pixelColor(area.topLeft()));
        if (ScreenInk::inkRows(image, area) < ScreenInk::inkRows(whole, whole.rect()))
            return line->text() + QStringLiteral(" (cut)");
        return line->text();
    }

    // Joins environments.json and folders.json from the store's folder, so one comparison covers
    // both files.
    QByteArray dataFiles() const {
        const QString folder = QFileInfo(store()->storageURL()).path();
        return TestSandbox::readFile(folder + QStringLiteral("/environments.json")) + '\n' +
               TestSandbox::readFile(folder + QStringLiteral("/folders.json"));
    }

    // Sets every record to Stopped with no pid. Imported records come back stopped, and a reloaded
    // store picks the running process back up, so both are compared without run state.
    static QList<DevEnvironment> withoutRunState(QList<DevEnvironment> environments) {
        for (DevEnvironment &record : environments) {
            record.status = RunStatus::Stopped;
            record.pid.reset();
        }
        return environments;
    }

    // Two folders, four environments (two in a folder), one of them running.
    void fillStore() {
        EnvironmentFolder web;
        web.name = QStringLiteral("web");
        EnvironmentFolder tools;
        tools.name = QStringLiteral("tools");
        store()->addFolder(web);
        store()->addFolder(tools);
        store()->add(environment(QStringLiteral("api")));
        store()->add(environment(QStringLiteral("site"), web.id));
        store()->add(environment(QStringLiteral("docs"), web.id));
        store()->add(environment(QStringLiteral("worker")));
        // Marks whichever environment the store lists first as running under the held process's
        // pid.
        store()->setRunning(store()->environments().first().id, m_process->pid());
    }

private Q_SLOTS:
    void initTestCase() {
        // Installed once for all cases; every panel the application asks for is a fake reading
        // m_panel.
        AppDelegate::setPanelFactory([this] { return std::make_unique<FakePanel>(&m_panel); });
    }

    void init() {
        m_app = std::make_unique<AppFixture>();
        m_app->start();
        m_content = m_app->content();
        QVERIFY(m_content);
        // Clears any script left over from the previous case.
        m_panel = PanelScript();
        m_folder = TestSandbox::makeFolder(QStringLiteral("backups"));
    }

    void cleanup() {
        // The application goes first, then a new held process stands ready for the next case.
        m_app.reset();
        m_process = std::make_unique<HeldProcess>();
    }

    // Wherever the application was started, export and import open in the home folder.
    void exportAndImportStartInHome() {
        const QString previous = QDir::currentPath();
        // A different working directory shows that the panels do not start from it.
        QDir::setCurrent(TestSandbox::makeFolder(QStringLiteral("started here")));
        InlineSettingsView *settings = openSettings();
        // A Rejected answer cancels the panel, so nothing is written.
        m_panel.answer = QDialog::Rejected;
        click(settings, "exportRow");
        QVERIFY(m_panel.ran);
        const QString exportFolder = m_panel.directory;
        m_panel = PanelScript();
        m_panel.answer = QDialog::Rejected;
        click(settings, "importRow");
        // Restored before the checks, so a failing QCOMPARE cannot leave the working directory
        // changed.
        QDir::setCurrent(previous);
        QVERIFY(m_panel.ran);
        QCOMPARE(exportFolder, QDir::homePath());
        QCOMPARE(m_panel.directory, QDir::homePath());
    }

    void exportThenImportRestoresEverything() {
        fillStore();
        const QList<DevEnvironment> environments = store()->environments();
        const QList<EnvironmentFolder> folders = store()->folders();
        const QList<TopLevelItem> order = store()->topLevelOrder();
        InlineSettingsView *settings = openSettings();

        m_panel.path = m_folder + QStringLiteral("/backup.json");
        click(settings, "exportRow");
        QVERIFY(m_panel.ran);
        QCOMPARE(m_panel.acceptMode, QFileDialog::AcceptSave);
        QCOMPARE(m_panel.nameFilters, QStringList{QStringLiteral("JSON (*.json)")});
        // The save panel suggests environments.json as the file name.
        QCOMPARE(QFileInfo(m_panel.preselected.value(0)).fileName(), QStringLiteral("environments.json"));
        QCOMPARE(statusLine(settings), QStringLiteral("Exported"));
        QVERIFY(!settings->statusIsError());
        // The file written holds exactly the store's exportJSON output.
        QCOMPARE(TestSandbox::readFile(m_panel.path), store()->exportJSON());
        // Nothing but the backup is left in its folder.
        QCOMPARE(QDir(m_folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("backup.json")});

        // Deleting one environment and one folder gives the import something to restore.
        store()->deleteEnvironment(store()->environments().last());
        store()->deleteFolder(store()->folders().last());
        // Only ran is reset; the path still names the backup just written, so the import reads it.
        m_panel.ran = false;
        click(settings, "importRow");
        QVERIFY(m_panel.ran);
        QCOMPARE(m_panel.acceptMode, QFileDialog::AcceptOpen);
        QCOMPARE(m_panel.fileMode, QFileDialog::ExistingFile);
        QCOMPARE(m_panel.nameFilters, QStringList{QStringLiteral("JSON (*.json)")});
        QCOMPARE(statusLine(settings), QStringLiteral("Imported"));
        QVERIFY(!settings->statusIsError());

        // Imported environments come back stopped, so the expected list is the original without
        // run state.
        const QList<DevEnvironment> stopped = withoutRunState(environments);
        QCOMPARE(store()->environments(), stopped);
        QCOMPARE(store()->folders(), folders);
        QCOMPARE(store()->topLevelOrder(), order);
        // The data files hold the imported content: a fresh store reads it back (and, as at any start,
        // takes the still running process back from the registry).
        EnvironmentStore reloaded;
        QCOMPARE(withoutRunState(reloaded.environments()), stopped);
        QCOMPARE(reloaded.folders(), folders);
        QCOMPARE(reloaded.topLevelOrder(), order);
    }

    void importThatFailsChangesNothing_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("broken JSON") << QByteArray("{\"version\": 1, \"environments\": [");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("bundle without version")
            << QByteArray("{\"environments\": [], \"folders\": [], \"topLevelOrder\": []}");
        QTest::newRow("array of other things") << QByteArray("[1, 2, 3]");
        // This marker makes the case create a directory at the chosen path instead of writing a
        // file.
        QTest::newRow("unreadable (a folder)") << QByteArray("folder");
    }

    void importThatFailsChangesNothing() {
        QFETCH(QByteArray, content);
        fillStore();
        const QList<DevEnvironment> environments = store()->environments();
        const QList<EnvironmentFolder> folders = store()->folders();
        // A snapshot of both data files; a failed import must leave them byte for byte the same.
        const QByteArray files = dataFiles();
        m_panel.path = m_folder + QStringLiteral("/chosen.json");
        if (content == "folder")
            QVERIFY(QDir().mkpath(m_panel.path));
        else
            TestSandbox::writeFile(m_panel.path, content);
        InlineSettingsView *settings = openSettings();

        click(settings, "importRow");
        QCOMPARE(statusLine(settings), QStringLiteral("Import failed"));
        QVERIFY(settings->statusIsError());
        QCOMPARE(store()->environments(), environments);
        QCOMPARE(store()->folders(), folders);
        QCOMPARE(dataFiles(), files);
    }

    void cancelledPanelChangesNothing_data() {
        QTest::addColumn<QByteArray>("row");
        QTest::newRow("export") << QByteArray("exportRow");
        QTest::newRow("import") << QByteArray("importRow");
    }

    void cancelledPanelChangesNothing() {
        QFETCH(QByteArray, row);
        fillStore();
        InlineSettingsView *settings = openSettings();
        // A status that still shows stays as it is.
        m_panel.path = m_folder + QStringLiteral("/first.json");
        // A first export puts "Exported" on the line, so the case can check that cancelling leaves
        // it there.
        click(settings, "exportRow");
        QCOMPARE(statusLine(settings), QStringLiteral("Exported"));
        // other.json already holds "[]". A cancelled export must not overwrite it, and a cancelled
        // import must not read it.
        TestSandbox::writeFile(m_folder + QStringLiteral("/other.json"), "[]");
        const QByteArray files = dataFiles();
        const QByteArray backup = TestSandbox::readFile(m_panel.path);

        // The panel is cancelled while its path names other.json.
        m_panel.answer = QDialog::Rejected;
        m_panel.path = m_folder + QStringLiteral("/other.json");
        m_panel.ran = false;
        click(settings, row.constData());
        QVERIFY(m_panel.ran);
        QCOMPARE(statusLine(settings), QStringLiteral("Exported"));
        QVERIFY(!settings->statusIsError());
        // Four is the count from fillStore; nothing was imported.
        QCOMPARE(store()->environments().size(), 4);
        QCOMPARE(dataFiles(), files);
        QCOMPARE(TestSandbox::readFile(m_folder + QStringLiteral("/other.json")), QByteArray("[]"));
        QCOMPARE(TestSandbox::readFile(m_folder + QStringLiteral("/first.json")), backup);
    }

    // A write that fails half-way (the file size limit stands in for a full disk) reports the failure
    // and leaves an earlier backup at that path as it was, with no temporary file beside it.
    void failedExportKeepsTheEarlierBackup() {
        fillStore();
        const QString path = m_folder + QStringLiteral("/backup.json");
        // An earlier backup at the same path, which the failed write must leave untouched.
        const QByteArray earlier =
            "{\"environments\": [], \"folders\": [], \"topLevelOrder\": [], \"version\": 1}";
        TestSandbox::writeFile(path, earlier);
        InlineSettingsView *settings = openSettings();
        m_panel.path = path;

        // Captures what is printed, so the failure message can be checked.
        const QByteArray printed = TestSandbox::captureStdout([&] {
            // The limit lasts only for the click, so file writes elsewhere in the case are not
            // limited.
            const FileSizeLimit limit(64);
            click(settings, "exportRow");
        });

        // startsWith allows more output after the first line.
        QVERIFY2(printed.startsWith("Export failed: File too large\n"), printed);
        QCOMPARE(statusLine(settings), QStringLiteral("Export failed"));
        QVERIFY(settings->statusIsError());
        QCOMPARE(TestSandbox::readFile(path), earlier);
        // The only file left in the folder is the earlier backup.
        QCOMPARE(QDir(m_folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("backup.json")});
    }

    void exportIntoAMissingFolderFails() {
        InlineSettingsView *settings = openSettings();
        // The gone subfolder is never created.
        m_panel.path = m_folder + QStringLiteral("/gone/backup.json");
        click(settings, "exportRow");
        QCOMPARE(statusLine(settings), QStringLiteral("Export failed"));
        QVERIFY(settings->statusIsError());
    }

    // Each status clears the line 2.5 s after it was shown, whatever came after it: a second status
    // shown within that time goes when the first one's time is up.
    void secondStatusGoesWithTheFirstOnesClearing() {
        fillStore();
        m_panel.path = m_folder + QStringLiteral("/backup.json");
        InlineSettingsView *settings = openSettings();
        // Started right before the first status; step times and the clearing time are measured
        // from it.
        QElapsedTimer sinceFirst;
        sinceFirst.start();
        click(settings, "exportRow");
        QCOMPARE(statusLine(settings), QStringLiteral("Exported"));

        TimerSteps steps;
        QString lineAfterTheSecond;
        std::optional<QString> messageAfterTheSecond;
        // Starts as a non-empty value, so the final check can tell a step that never ran from a
        // cleared status: only nullopt passes.
        std::optional<QString> messageWhenTheFirstsTimeIsUp = QStringLiteral("not looked at");
        // One second after the first status, the import shows a second one.
        steps.after(1000, [&] {
            click(settings, "importRow");
            lineAfterTheSecond = statusLine(settings);
            messageAfterTheSecond = settings->statusMessage();
        });
        // Reads the status at the moment the first status's time runs out.
        steps.after(InlineSettingsView::statusDuration,
                    [&] { messageWhenTheFirstsTimeIsUp = settings->statusMessage(); });
        qint64 clearedAt = -1;
        // Passes only if the status clears, and fills clearedAt with the clearing time measured
        // from sinceFirst.
        QVERIFY(steps.run([&] { return !settings->statusMessage(); }, sinceFirst, clearedAt));
        QCOMPARE(lineAfterTheSecond, QStringLiteral("Imported"));
        QCOMPARE(messageAfterTheSecond, std::optional<QString>(QStringLiteral("Imported")));
        // Gone with the first status's time, before the second status's own 2.5 s are over.
        QCOMPARE(messageWhenTheFirstsTimeIsUp, std::nullopt);
        QVERIFY2(clearedAt >= InlineSettingsView::statusDuration, qPrintable(QString::number(clearedAt)));
        QCOMPARE(statusLine(settings), QString());
        QVERIFY(!settings->statusIsError());
    }

    void storageRowRevealsTheDataFile_data() {
        QTest::addColumn<bool>("fileExists");
        QTest::newRow("file present: selected in its folder") << true;
        QTest::newRow("file missing: its folder opens") << false;
    }

    void storageRowRevealsTheDataFile() {
        QFETCH(bool, fileExists);
        const QString path = store()->storageURL();
        // Removing the file makes the row open the folder instead of revealing the file.
        if (!fileExists)
            QVERIFY(QFile::remove(path));
        QCOMPARE(QFile::exists(path), fileExists);
        // Collects the requests the row makes, which are compared at the end.
        RecordingLauncher launcher;
        InlineSettingsView *settings = openSettings();
        QCOMPARE(settings->findChild<QLabel *>(QStringLiteral("storageFileName"))->text(),
                 QStringLiteral("environments.json"));

        auto *row = settings->findChild<SettingRow *>(QStringLiteral("storageRow"));
        // Anywhere on the row counts, also the empty space between label and file name.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, 2));
        const RecordingLauncher::Request expected =
            fileExists ? RecordingLauncher::Request::revealFile(path)
                       : RecordingLauncher::Request::openFolder(QFileInfo(path).absolutePath());
        QCOMPARE(launcher.requests, QList<RecordingLauncher::Request>({expected}));
    }

    void launchSwitchFollowsTheLoginItem_data() {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<bool>("on");
        QTest::newRow("registered") << QByteArray(
                                           "[Desktop Entry]\nType=Application\nName=Tolvin\nExec=tolvin\n")
                                    << true;
        QTest::newRow("switched off")
            << QByteArray("[Desktop Entry]\nType=Application\nName=Tolvin\nExec=tolvin\nHidden=true\n")
            << false;
        QTest::newRow("not registered") << QByteArray() << false;
    }

    void launchSwitchFollowsTheLoginItem() {
        QFETCH(QByteArray, entry);
        QFETCH(bool, on);
        // Each row starts with no entry, and one is written only when the row supplies it.
        QFile::remove(LoginItem::entryPath());
        if (!entry.isEmpty())
            TestSandbox::writeFile(LoginItem::entryPath(), entry);
        InlineSettingsView *settings = openSettings();
        auto *toggle = settings->findChild<SwitchToggle *>(QStringLiteral("launchAtLoginSwitch"));
        QCOMPARE(toggle->isChecked(), on);
        // Showing the screen registers and unregisters nothing.
        QCOMPARE(QFile::exists(LoginItem::entryPath()), !entry.isEmpty());
        if (!entry.isEmpty())
            QCOMPARE(TestSandbox::readFile(LoginItem::entryPath()), entry);

        // Each click flips both the switch and the login item.
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(toggle->isChecked(), !on);
        QCOMPARE(LoginItem::isEnabled(), !on);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(toggle->isChecked(), on);
        QCOMPARE(LoginItem::isEnabled(), on);
    }

    void aboutRowShowsNameAndVersion() {
        InlineSettingsView *settings = openSettings();
        QCOMPARE(settings->findChild<QLabel *>(QStringLiteral("applicationName"))->text(),
                 QStringLiteral("Tolvin"));
        QCOMPARE(settings->findChild<QLabel *>(QStringLiteral("applicationVersion"))->text(),
                 QStringLiteral("Dev Environment Manager · ") + AppConstants::currentVersion());
        QVERIFY(!settings->findChild<QLabel *>(QStringLiteral("applicationIcon"))->pixmap().isNull());
    }

    // The status line sits under the import row; the picture in the build folder shows it with a
    // hovered row and the switch on, for a person to look at.
    void rendersWithStatusLine() {
        m_panel.path = m_folder + QStringLiteral("/backup.json");
        AnimationClock clock;
        InlineSettingsView *settings = openSettings();
        // Stepping through the slide lets the picture show the screen at rest.
        clock.step(ContentView::slideDuration);
        QCOMPARE(m_content->slideOffset(), 0.0);
        QTest::mouseClick(settings->findChild<SwitchToggle *>(QStringLiteral("launchAtLoginSwitch")),
                          Qt::LeftButton);
        click(settings, "exportRow");
        auto *importRow = settings->findChild<SettingRow *>(QStringLiteral("importRow"));
        // Sending the enter event gives the import row hover without moving the real mouse.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(importRow, &enter);
        QVERIFY(importRow->isHovering());
        // 0.04 is the row's fill opacity while hovered.
        QCOMPARE(importRow->fillOpacity(), 0.04);
        auto *line = settings->findChild<QLabel *>(QStringLiteral("statusLine"));
        // QTRY waits until the layout has placed the line below the row.
        QTRY_VERIFY(line->geometry().top() >= importRow->geometry().bottom());
        const QString folder = QStringLiteral(QT_TESTCASE_BUILDDIR "/screens");
        QDir().mkpath(folder);
        QVERIFY(m_app->popover()->grab().save(folder + QStringLiteral("/settings-status.png")));
        // Clicking the switch earlier registered a login entry; removing it keeps later cases from
        // starting with one.
        QFile::remove(LoginItem::entryPath());
    }

    void backLeadsToTheList() {
        AnimationClock clock;
        openSettings();
        // The slide must finish before the back button is clicked.
        clock.step(ContentView::slideDuration);
        QCOMPARE(m_content->slideOffset(), 0.0);
        auto *back = m_content->screenWidget()->findChild<QWidget *>(QStringLiteral("backButton"));
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(m_content->screen(), PopoverScreen::list());
    }

    // Last: it ends the application's event loop. Unlike the menu's Quit, it leaves shares running.
    void quitRowEndsTheApplication() {
        // A fake tunnel client that prints a line with a URL to stderr and then keeps running.
        FakeTunnelClients().write(QStringLiteral("cloudflared"),
                                  "echo 'INF |  https://quiet-fox.trycloudflare.com  |' >&2\nexec sleep 60");
        TunnelManager *tunnels = m_app->delegate()->tunnelManager();
        // The providers are refreshed asynchronously; the spy waits up to 20 s for the change
        // signal.
        QSignalSpy looked(tunnels, &TunnelManager::installedProvidersChanged);
        tunnels->refreshInstalledProviders();
        QVERIFY(looked.wait(20000));
        // A share of a running environment.
        store()->add(environment(QStringLiteral("api")));
        const QUuid shared = store()->environments().first().id;
        store()->setRunning(shared, m_process->pid());
        tunnels->startTunnel(shared, 4310, TunnelProvider::Cloudflared);
        // The tunnel counts as active once it has a URL; its state is kept to compare after the
        // quit.
        QTRY_VERIFY_WITH_TIMEOUT(!tunnels->state(shared).url.isEmpty(), 20000);
        const TunnelState active = tunnels->state(shared);

        InlineSettingsView *settings = openSettings();
        // The click runs from the event loop that exec starts, since quitting needs a running
        // loop.
        QTimer::singleShot(0, settings, [settings] { click(settings, "quitRow"); });
        // Without the quit the loop would end with 1 after the time-out.
        QTimer::singleShot(60000, qApp, [] { QCoreApplication::exit(1); });
        // Exit code 0 shows the loop was ended by the quit row and not by the 60 s fallback.
        QCOMPARE(QCoreApplication::exec(), 0);
        // The tunnel state is unchanged, so quitting left the share running.
        QCOMPARE(tunnels->state(shared), active);
        // Stops the share so it does not outlive the case.
        tunnels->stopTunnel(shared);
    }
};

TOLVIN_TEST_MAIN(TestInlineSettingsView)
#include "tst_InlineSettingsView.moc"
