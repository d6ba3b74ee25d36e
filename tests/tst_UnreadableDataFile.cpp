/*
 * Checks EnvironmentStore when its environments file cannot be parsed. A store with folders and
 * environments is saved, and the file is cut in half or has one separator changed. A fresh store
 * then loads no environments and reports the file as unreadable, with an aside path, and a change
 * is made. The original bytes are put back, and a third store must show every entry in the
 * expected order. A second case checks the popover's notice, and that the aside copy appears only
 * once a change writes. init clears the stored records before each case.
 */
#include "AppFixture.h"
#include "FileSizeLimit.h"
#include "ScreenImage.h"
#include "TestRecords.h"
#include "TestSandbox.h"

#include "App/Popover.h"
#include "Services/EnvironmentStore.h"
#include "Views/ContentView.h"
#include "Views/Helpers/AlertOverlay.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <functional>

// An environments file that cannot be read costs nothing of the folders file: the display order keeps
// the unread environments' places through every change, so the file put back brings each one back where
// it was; and the user is told in the popover where the file is kept.
class TestUnreadableDataFile : public QObject {
    Q_OBJECT

private:
    using Change = std::function<void(EnvironmentStore &store)>;

    // Names of the order's entries: environments by theirs, folders as "[name]".
    static QStringList names(const EnvironmentStore &store) {
        QStringList names;
        for (const TopLevelItem &item : store.topLevelOrder()) {
            QString name;
            for (const DevEnvironment &environment : store.environments()) {
                if (environment.id == item.id)
                    name = environment.name;
            }
            for (const EnvironmentFolder &folder : store.folders()) {
                if (folder.id == item.id)
                    name = '[' + folder.name + ']';
            }
            names.append(name);
        }
        return names;
    }

    // Position in the top-level order of the folder with that name, or -1 if there is none.
    static int indexOfFolder(const EnvironmentStore &store, const QString &name) {
        for (int index = 0; index < store.topLevelOrder().size(); ++index) {
            for (const EnvironmentFolder &folder : store.folders()) {
                if (folder.id == store.topLevelOrder().at(index).id && folder.name == name)
                    return index;
            }
        }
        return -1;
    }

    // The first folder with that name, or a default-made one if none has it.
    static EnvironmentFolder folderNamed(const EnvironmentStore &store, const QString &name) {
        for (const EnvironmentFolder &folder : store.folders()) {
            if (folder.name == name)
                return folder;
        }
        return {};
    }

private Q_SLOTS:
    // A store made only to clear the records left by the previous case.
    void init() {
        EnvironmentStore store;
        TestRecords::clear(store);
    }

    void orderKeepsTheUnreadEnvironmentsPlaces_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<Change>("change");
        QTest::addColumn<QStringList>("order");
        // Each change comes with the order expected after the original file is put back.
        const QList<std::pair<const char *, std::pair<Change, QStringList>>> changes{
            {"new folder",
             {[](EnvironmentStore &store) { store.addFolder(TestRecords::folder("tools")); },
              {"worker", "[backend]", "api", "[frontend]", "[tools]"}}},
            {"folders swapped",
             {[](EnvironmentStore &store) {
                  // Index 0 in the damaged store, where no environment is listed. After the file
                  // is back, worker still comes first, ahead of the moved frontend.
                  store.moveTopLevelItem(indexOfFolder(store, "frontend"), 0);
                  store.saveFolders();
              },
              {"worker", "[frontend]", "[backend]", "api"}}},
            {"folder before the unread ones deleted",
             {[](EnvironmentStore &store) { store.deleteFolder(folderNamed(store, "backend")); },
              {"worker", "api", "[frontend]"}}},
            {"new folder, then moved first",
             {[](EnvironmentStore &store) {
                  store.addFolder(TestRecords::folder("tools"));
                  store.moveTopLevelItem(indexOfFolder(store, "tools"), 0);
                  store.saveFolders();
              },
              {"worker", "[tools]", "[backend]", "api", "[frontend]"}}},
            // The folder is not saved; nothing else is lost.
            {"new folder on a full disk",
             {[](EnvironmentStore &store) {
                  // Writes beyond 64 bytes fail here, so the new folder is not saved and is
                  // missing after the restore.
                  const FileSizeLimit limit(64);
                  store.addFolder(TestRecords::folder("tools"));
              },
              {"worker", "[backend]", "api", "[frontend]"}}},
        };
        // Every change runs against both kinds of damage: ten rows in all.
        for (const char *damage : {"hand-edited", "cut short"}) {
            for (const auto &[name, change] : changes)
                QTest::addRow("%s, %s", damage, name) << QString(damage) << change.first << change.second;
        }
    }

    void orderKeepsTheUnreadEnvironmentsPlaces() {
        QFETCH(QString, damage);
        QFETCH(Change, change);
        QFETCH(QStringList, order);
        QString path;
        QByteArray environmentsFile;
        {
            EnvironmentStore store;
            const EnvironmentFolder backend = TestRecords::folder("backend");
            store.addFolder(backend);
            store.add(TestRecords::environment("api"));
            store.addFolder(TestRecords::folder("frontend"));
            store.add(TestRecords::environment("worker"));
            store.add(TestRecords::environment("db", backend.id));
            // The top-level order is backend, api, frontend, worker (db sits inside backend), so
            // index 3 moves worker to the front.
            store.moveTopLevelItem(3, 0);
            store.saveFolders();
            QCOMPARE(names(store), QStringList({"worker", "[backend]", "api", "[frontend]"}));
            path = store.storageURL();
            environmentsFile = TestSandbox::readFile(path);
        }
        // "cut short" keeps the first half of the bytes. "hand-edited" turns every "name"
        // separator into "=", which no longer parses.
        const QByteArray damaged = damage == "cut short"
                                       ? environmentsFile.first(environmentsFile.size() / 2)
                                       : QByteArray(environmentsFile).replace("\"name\" :", "\"name\" =");
        TestSandbox::writeFile(path, damaged);

        QString aside;
        {
            EnvironmentStore store;
            // Nothing is loaded, and the one unreadable file is reported with its path and an
            // aside name built as path plus ".unreadable-" and a suffix.
            QVERIFY(store.environments().isEmpty());
            QCOMPARE(store.unreadableFiles().size(), 1);
            QCOMPARE(store.unreadableFiles().first().path, path);
            aside = store.unreadableFiles().first().asidePath;
            QVERIFY2(aside.startsWith(path + ".unreadable-"), qPrintable(aside));
            change(store);
        }
        // Set aside when the change wrote the environments file; the user mends it and puts it back.
        if (QFileInfo::exists(aside))
            QCOMPARE(TestSandbox::readFile(aside), damaged);
        else
            QCOMPARE(TestSandbox::readFile(path), damaged);
        TestSandbox::writeFile(path, environmentsFile);

        EnvironmentStore restored;
        // api, worker and db are all back, each in the place the order kept for it.
        QCOMPARE(restored.environments().size(), 3);
        QCOMPARE(names(restored), order);
    }

    // The popover tells, in the failed-save notice's words and look, that the file could not be read and
    // under which name it is kept.
    void unreadableFileIsToldInThePopover() {
        QString path;
        {
            EnvironmentStore store;
            store.add(TestRecords::environment("api"));
            path = store.storageURL();
        }
        // A truncated array that cannot be parsed.
        TestSandbox::writeFile(path, "[{\"name\" : ");
        AppFixture app;
        app.start();
        const QList<EnvironmentStore::UnreadableFile> unreadable = app.store()->unreadableFiles();
        QCOMPARE(unreadable.size(), 1);
        // Not yet set aside: that happens at the first write, as the end of this case shows.
        QVERIFY(!QFileInfo::exists(unreadable.first().asidePath));
        ContentView *content = app.content();
        QTRY_VERIFY(content->findChild<AlertOverlay *>());
        auto *alert = content->findChild<AlertOverlay *>();
        QVERIFY(alert->isVisible());
        QCOMPARE(alert->title(), QStringLiteral("A data file could not be read"));
        // The message joins the load error's reason with the suffix that follows ".unreadable-" in
        // the aside path.
        QCOMPARE(alert->findChild<QLabel *>("alertMessage")->text(),
                 "Failed to load environments: " + unreadable.first().reason +
                     "\nThe file is kept aside with .unreadable-" +
                     unreadable.first().asidePath.section(".unreadable-", 1) + " added to its name.");
        QVERIFY(ScreenImage::save(app.popover()->grab().toImage(), "unreadable-environments-file"));
        QTest::mouseClick(alert->findChild<QPushButton *>("alertOkButton"), Qt::LeftButton);
        QVERIFY(!alert->isVisible());
        // The first change keeps the file under that name before it writes.
        app.addEnvironment("web");
        QCOMPARE(TestSandbox::readFile(unreadable.first().asidePath), QByteArray("[{\"name\" : "));
    }
};

TOLVIN_TEST_MAIN(TestUnreadableDataFile)
#include "tst_UnreadableDataFile.moc"
