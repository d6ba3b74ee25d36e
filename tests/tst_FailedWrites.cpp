#include "AppFixture.h"
#include "FileSizeLimit.h"
#include "IconFixtures.h"
#include "LocalHttpServer.h"
#include "RecordingLauncher.h"
#include "ScreenImage.h"
#include "TerminalScripts.h"
#include "TestRecords.h"
#include "TestSandbox.h"

#include "App/Popover.h"
#include "Models/UuidString.h"
#include "Platform/LoginItem.h"
#include "Platform/PlatformPaths.h"
#include "Services/EnvironmentStore.h"
#include "Services/FaviconService.h"
#include "Services/ProcessManager.h"
#include "Services/UserPreferences.h"
#include "Views/ContentView.h"
#include "Views/Helpers/AlertOverlay.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>

#include <functional>
#include <memory>
#include <unistd.h>

namespace {

// Standard output of the work under a file size limit.
QByteArray printedUnderFileSizeLimit(rlim_t bytes, const std::function<void()> &work) {
    const QByteArray printed = TestSandbox::captureStdout([&] {
        const FileSizeLimit limit(bytes);
        work();
    });
    // QtTest's own messages share standard output.
    QByteArray ours;
    for (const QByteArray &line : printed.split('\n')) {
        if (!line.isEmpty() && !line.startsWith("QWARN") && !line.startsWith("QDEBUG")) {
            ours += line + '\n';
        }
    }
    return ours;
}

QStringList everythingIn(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Every file's bytes by name: the other files a change writes keep theirs too (the icon index is
// not pointed at an icon whose file could not be written).
QMap<QString, QByteArray> filesIn(const QString &folder) {
    QMap<QString, QByteArray> files;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        files.insert(name, TestSandbox::readFile(folder + '/' + name));
    }
    return files;
}

// A file the program writes: the path, how the program writes it a first time (or what stands there
// before), and a change that rewrites it with more than the limit lets through.
struct Writer {
    QString path;
    std::function<void()> writeFirst;
    std::function<void()> change;
};

} // namespace

// Every file the program writes, written while no file may grow past a few bytes (as on a full disk):
// the file keeps its previous bytes, nothing is left beside it and the reason is printed.
class TestFailedWrites : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<EnvironmentStore> m_store;
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<FaviconService> m_icons;
    RecordingLauncher m_launcher;

    Writer writer(const QString &name) {
        const QUuid id = QUuid::createUuid();
        if (name == "environments") {
            return {m_store->storageURL(), [this] { m_store->add(TestRecords::environment("api")); },
                    [this] { m_store->add(TestRecords::environment("site")); }};
        }
        if (name == "folders") {
            return {QFileInfo(m_store->storageURL()).path() + "/folders.json",
                    [this] { m_store->addFolder(TestRecords::folder("web")); },
                    [this] { m_store->addFolder(TestRecords::folder("tools")); }};
        }
        if (name == "process registry") {
            return {QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                        "/Tolvin/com.tolvin.app.json",
                    [] { ProcessManager::savePID(100, QUuid::createUuid()); },
                    [] { ProcessManager::savePID(200, QUuid::createUuid()); }};
        }
        if (name == "autostart entry") {
            return {LoginItem::entryPath(),
                    [] { TestSandbox::writeFile(LoginItem::entryPath(), "[Desktop Entry]\n"); },
                    [] { UserPreferences::shared().setLaunchAtLoginIsEnabled(true); }};
        }
        if (name == "live-output script") {
            const QString path = TerminalScripts::liveOutput(id);
            return {path,
                    [path, id] {
                        TestSandbox::writeFile(path, "#!/bin/sh\n");
                        ProcessManager::logFileURL(id);
                    },
                    [id] { ProcessManager::showTerminal(id, qint32(getpid()), QDir::homePath()); }};
        }
        if (name == "last-output script") {
            const QString path = TerminalScripts::lastOutput(id);
            return {path,
                    [path, id] {
                        TestSandbox::writeFile(path, "#!/bin/sh\n");
                        TestSandbox::writeFile(ProcessManager::logFileURL(id), "output\n");
                    },
                    [id] { ProcessManager::showLastOutput(id, QDir::homePath()); }};
        }
        if (name == "icon file") {
            // A new address for the key: its icon replaces the older one's file, its address the index's.
            m_server = std::make_unique<LocalHttpServer>();
            for (const QString page : {"/first", "/second", "/third"}) {
                m_server->setAnswer(page,
                                    {.body = "<html><head><link rel=icon href='" + page.toUtf8() + ".png'>"});
            }
            m_server->setAnswer("/first.png",
                                {.body = IconFixtures::image(16, 16), .contentType = "image/png"});
            for (const QString icon : {"/second.png", "/third.png"}) {
                m_server->setAnswer(
                    icon, {.body = IconFixtures::image(64, 64, Qt::red), .contentType = "image/png"});
            }
            const QString folder = TestSandbox::makeFolder("icons");
            m_icons = std::make_unique<FaviconService>(folder, IconFixtures::quickFinderSettings());
            const auto fetch = [this](const QString &page) {
                m_icons->fetchAndSet(m_server->url(page).toString(), "api");
                QVERIFY(QTest::qWaitFor([this] { return !m_icons->isFetching(); }, 15000));
                m_icons->waitForPendingWrites();
            };
            // Each change fetches from an address not seen before: one already fetched is not fetched again.
            auto changes = std::make_shared<QStringList>(QStringList{"/second", "/third"});
            return {folder + "/api.png", [fetch] { fetch("/first"); },
                    [fetch, changes] { fetch(changes->takeFirst()); }};
        }
        // The icon index: forgetting one of two icons rewrites it with the other.
        const QString folder = TestSandbox::makeFolder("icons");
        return {folder + "/_source_urls.json",
                [this, folder] {
                    TestSandbox::writeFile(
                        folder + "/_source_urls.json",
                        "{\"api\":\"https://api.example.com/first/long/address\","
                        "\"web\":\"https://web.example.com/the/second/icon/has/a/long/address\"}");
                    m_icons = std::make_unique<FaviconService>(folder);
                },
                [this] { m_icons->removeIcon("api"); }};
    }

private Q_SLOTS:
    void init() {
        qputenv("HOME", QFile::encodeName(TestSandbox::makeFolder("home")));
        m_store = std::make_unique<EnvironmentStore>();
        m_launcher.requests.clear();
    }

    void cleanup() {
        m_icons.reset();
        m_server.reset();
        m_store.reset();
        QString ignored;
        LoginItem::unregisterApp(&ignored);
    }

    void previousBytesStay_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("message");
        // An environment added goes into the display order too.
        QTest::newRow("environments") << "environments"
                                      << QByteArray("Failed to save folders: File too large\n"
                                                    "Failed to save environments: ");
        QTest::newRow("folders") << "folders" << QByteArray("Failed to save folders: ");
        QTest::newRow("process registry") << "process registry" << QByteArray("Failed to save settings: ");
        QTest::newRow("autostart entry")
            << "autostart entry" << QByteArray("Failed to enable launch at login: ");
        QTest::newRow("live-output script")
            << "live-output script" << QByteArray("Failed to create tail script: ");
        // Its failures are silent; the terminal is not opened on a half-written script either.
        QTest::newRow("last-output script") << "last-output script" << QByteArray();
        QTest::newRow("icon file") << "icon file" << QByteArray("Failed to save icon: ");
        QTest::newRow("icon index") << "icon index" << QByteArray("Failed to save icon: ");
    }

    void previousBytesStay() {
        QFETCH(QString, file);
        QFETCH(QByteArray, message);
        const Writer files = writer(file);
        files.writeFirst();
        const QByteArray before = TestSandbox::readFile(files.path);
        QVERIFY(!before.isEmpty());
        const QString folder = QFileInfo(files.path).path();
        const QStringList beside = everythingIn(folder);
        const QMap<QString, QByteArray> filesBefore = filesIn(folder);

        const QByteArray printed = printedUnderFileSizeLimit(64, files.change);

        QCOMPARE(TestSandbox::readFile(files.path), before);
        QCOMPARE(everythingIn(folder), beside);
        QCOMPARE(filesIn(folder), filesBefore);
        QCOMPARE(printed, message.isEmpty() ? QByteArray() : message + "File too large\n");
        QVERIFY(m_launcher.requests.isEmpty());

        // Without the limit the same change goes through.
        files.change();
        QVERIFY(TestSandbox::readFile(files.path) != before);
        QCOMPARE(everythingIn(folder), beside);
    }

    // A change made in the popover that cannot be saved: the user is told there, over the screen the
    // change leads to, in the words printed for it; the files keep their bytes, and the next change
    // saves everything.
    void failedSaveIsShownInThePopover_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::addColumn<PopoverScreen::Kind>("screen");
        // A new environment at the top level goes into the display order first; both failures read alike.
        QTest::newRow("new environment")
            << "new environment"
            << "Failed to save folders: File too large\nFailed to save environments: File too large"
            << PopoverScreen::Kind::List;
        QTest::newRow("renamed environment")
            << "renamed environment"
            << "Failed to save environments: File too large" << PopoverScreen::Kind::Detail;
        QTest::newRow("new folder") << "new folder"
                                    << "Failed to save folders: File too large"
                                    << PopoverScreen::Kind::FoldersList;
    }

    void failedSaveIsShownInThePopover() {
        QFETCH(QString, change);
        QFETCH(QString, message);
        QFETCH(PopoverScreen::Kind, screen);
        m_store.reset();
        AppFixture app;
        const DevEnvironment api = app.addEnvironment("api");
        app.start();
        ContentView *content = app.content();
        // Fills in the screen the change is made on and confirms it, under `name`.
        const auto makeChange = [&](const QString &name) {
            if (change == "new environment") {
                content->navigate(PopoverScreen::form(FormMode::create()), false);
                content->screenWidget()->findChild<QLineEdit *>("commandField")->setText("npm run dev");
                content->screenWidget()->findChild<QLineEdit *>("directoryField")->setText(QDir::homePath());
            } else if (change == "renamed environment") {
                content->navigate(PopoverScreen::detail(api), false);
                content->navigate(PopoverScreen::form(FormMode::edit(api)), false);
            } else {
                content->navigate(PopoverScreen::foldersList(), false);
                content->navigate(PopoverScreen::folderForm(FolderFormMode::create()), false);
            }
            content->screenWidget()->findChild<QLineEdit *>("nameField")->setText(name);
            auto *confirm = content->screenWidget()->findChild<QPushButton *>("confirmButton");
            QVERIFY(confirm->isEnabled());
            QTest::mouseClick(confirm, Qt::LeftButton);
        };
        const QString folder = QFileInfo(app.store()->storageURL()).path();
        const QMap<QString, QByteArray> before = filesIn(folder);
        QVERIFY(before.contains("environments.json"));

        const QByteArray printed = printedUnderFileSizeLimit(64, [&] { makeChange("first"); });

        QCOMPARE(printed, message.toUtf8() + '\n');
        QCOMPARE(filesIn(folder), before);
        QCOMPARE(content->screen().kind(), screen);
        QTRY_VERIFY(content->findChild<AlertOverlay *>());
        auto *alert = content->findChild<AlertOverlay *>();
        QVERIFY(alert->isVisible());
        QCOMPARE(alert->title(), QStringLiteral("The change was not saved"));
        QCOMPARE(alert->findChild<QLabel *>("alertMessage")->text(), message);
        // It stands above the screen, which takes no click meanwhile.
        QVERIFY(alert->isAncestorOf(content->childAt(content->rect().center())));
        QVERIFY(ScreenImage::save(app.popover()->grab().toImage(),
                                  "failed-save-" + QString(QTest::currentDataTag()).replace(' ', '-')));
        // A screen that replaces this one meanwhile (the tray's menu opens the settings) goes beneath it.
        content->navigate(PopoverScreen::settings(), true);
        QTRY_COMPARE(content->screenWidget()->pos(), QPoint(0, 0));
        QVERIFY(alert->isAncestorOf(content->childAt(content->rect().center())));
        QTest::mouseClick(alert->findChild<QPushButton *>("alertOkButton"), Qt::LeftButton);
        QVERIFY(!alert->isVisible());

        makeChange("second");
        const QByteArray saved =
            TestSandbox::readFile(folder + (change == "new folder" ? "/folders.json" : "/environments.json"));
        QVERIFY(saved.contains("\"first\"") || change == "renamed environment");
        QVERIFY(saved.contains("\"second\""));
        QCoreApplication::processEvents();
        const QList<AlertOverlay *> alerts = content->findChildren<AlertOverlay *>();
        QVERIFY(std::none_of(alerts.cbegin(), alerts.cend(),
                             [](AlertOverlay *each) { return each->isVisible(); }));
    }
};

TOLVIN_TEST_MAIN(TestFailedWrites)
#include "tst_FailedWrites.moc"
