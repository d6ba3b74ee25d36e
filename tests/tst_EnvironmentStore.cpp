/*
 * Tests how EnvironmentStore keeps its data in two JSON files in a data folder: an array of
 * environments and an object holding folders and the top-level order. The cases cover the exact
 * written text, how unreadable or missing files are handled on load, how the top-level order is
 * reconciled with the records, and which operation writes which file. The fixture provides the
 * file paths, fixed ids such as envA and folderF, and helpers that build records, compact files
 * and order entries. Many tests delete a file after setup so that its presence afterwards shows
 * whether an operation wrote it.
 */
#include "EnvironmentStoreFixture.h"
#include "TestRecords.h"
#include "TestSandbox.h"

#include "Models/UuidString.h"
#include "Platform/UserDefaults.h"
#include "Services/EnvironmentStore.h"
#include "Services/FaviconService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpServer>

#include <unistd.h>

class TestEnvironmentStore : public EnvironmentStoreFixture {
    Q_OBJECT

private Q_SLOTS:
    // A first start with no files writes only the folders file, with empty lists; the environments
    // file is created only by a later save.
    void firstStartWritesEmptyFoldersFileOnly() {
        EnvironmentStore store;
        QCOMPARE(TestSandbox::readFile(foldersPath()),
                 QByteArray("{\n  \"folders\" : [],\n  \"topLevelOrder\" : []\n}"));
        QVERIFY(!QFile::exists(environmentsPath()));
        QCOMPARE(store.storageURL(), environmentsPath());
    }

    // The written text sorts keys alphabetically, indents by two spaces, puts " : " between key
    // and value, escapes "/" as "\/", writes ids in capitals without braces and leaves out a
    // missing port or folder. The record inside the folder has no top-level entry, so the order
    // lists only the folder and web. A second store reads back the same lists.
    void savesInTheExactTextForm() {
        EnvironmentStore store;
        store.addFolder({folderF, "Work/Client"});
        DevEnvironment web = environment(envA, "web");
        web.port = 5173;
        store.add(web);
        store.add(environment(envB, "api", folderF));
        QCOMPARE(TestSandbox::readFile(environmentsPath()),
                 QByteArray("[\n"
                            "  {\n"
                            "    \"command\" : \"run web\",\n"
                            "    \"id\" : \"AAAAAAAA-0000-4000-8000-000000000001\",\n"
                            "    \"ide\" : \"zed\",\n"
                            "    \"name\" : \"web\",\n"
                            "    \"port\" : 5173,\n"
                            "    \"workingDirectory\" : \"\\/srv\\/web\"\n"
                            "  },\n"
                            "  {\n"
                            "    \"command\" : \"run api\",\n"
                            "    \"folderId\" : \"FFFFFFFF-0000-4000-8000-000000000001\",\n"
                            "    \"id\" : \"AAAAAAAA-0000-4000-8000-000000000002\",\n"
                            "    \"ide\" : \"zed\",\n"
                            "    \"name\" : \"api\",\n"
                            "    \"workingDirectory\" : \"\\/srv\\/api\"\n"
                            "  }\n"
                            "]"));
        QCOMPARE(TestSandbox::readFile(foldersPath()),
                 QByteArray("{\n"
                            "  \"folders\" : [\n"
                            "    {\n"
                            "      \"id\" : \"FFFFFFFF-0000-4000-8000-000000000001\",\n"
                            "      \"name\" : \"Work\\/Client\"\n"
                            "    }\n"
                            "  ],\n"
                            "  \"topLevelOrder\" : [\n"
                            "    {\n"
                            "      \"id\" : \"FFFFFFFF-0000-4000-8000-000000000001\",\n"
                            "      \"kind\" : \"folder\"\n"
                            "    },\n"
                            "    {\n"
                            "      \"id\" : \"AAAAAAAA-0000-4000-8000-000000000001\",\n"
                            "      \"kind\" : \"env\"\n"
                            "    }\n"
                            "  ]\n"
                            "}"));
        EnvironmentStore reloaded;
        QCOMPARE(reloaded.environments(), store.environments());
        QCOMPARE(reloaded.folders(), store.folders());
        QCOMPARE(reloaded.topLevelOrder(), store.topLevelOrder());
    }

    // The data folder is chosen again at every use: once the cloud documents folder exists, the
    // next save writes both files there and the old environments file is left where it was.
    void dataFolderRuleIsEvaluatedAtEveryUse() {
        EnvironmentStore store;
        store.add(environment(envA, "web"));
        QVERIFY(QFile::exists(environmentsPath()));
        // iCloud Drive appears while running: the next save goes there, nothing moves.
        const QString cloud = QDir::homePath() + "/Library/Mobile Documents/com~apple~CloudDocs";
        QVERIFY(QDir().mkpath(cloud));
        QCOMPARE(store.storageURL(), cloud + "/Tolvin/environments.json");
        // The save writes the whole in-memory list, so the store loaded from the new place sees
        // both records.
        store.add(environment(envB, "api"));
        QVERIFY(QFile::exists(cloud + "/Tolvin/environments.json"));
        QVERIFY(QFile::exists(cloud + "/Tolvin/folders.json"));
        QVERIFY(QFile::exists(environmentsPath()));
        EnvironmentStore fromCloud;
        QCOMPARE(fromCloud.environments().size(), 2);
    }

    // Each row gives a bad environments file and the detail the printed error must contain after
    // its common prefix: a null value counts as missing, a missing or unknown editor is an error
    // rather than a default, and a top-level object is rejected.
    void unreadableEnvironmentsFileIsSetAsideBeforeSave_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("asDirectory");
        QTest::addColumn<QByteArray>("message");
        const QByteArray good = environmentsFile({environment(envA, "web")});
        QByteArray missingIde = good;
        // environmentsFile writes compact JSON, so these patterns with no spaces find their
        // targets.
        missingIde.replace("\"ide\":\"zed\",", "");
        QByteArray unknownIde = good;
        unknownIde.replace("\"ide\":\"zed\"", "\"ide\":\"emacs\"");
        QByteArray wrongType = good;
        wrongType.replace("\"name\":\"web\"", "\"name\":7");
        QByteArray nullValue = good;
        nullValue.replace("\"command\":\"run web\"", "\"command\":null");
        QTest::newRow("malformed") << QByteArray("[{\"id\":") << false
                                   << QByteArray("Failed to load environments: ");
        QTest::newRow("missing ide") << missingIde << false << QByteArray("missing value for key \"ide\"");
        QTest::newRow("unknown ide") << unknownIde << false
                                     << QByteArray("unknown editor for key \"ide\": emacs");
        QTest::newRow("wrong type") << wrongType << false << QByteArray("expected a string for key \"name\"");
        QTest::newRow("null") << nullValue << false << QByteArray("missing value for key \"command\"");
        QTest::newRow("invalid utf-8")
            << QByteArray("[\"\xff\xfe\"]") << false << QByteArray("Failed to load environments: ");
        QTest::newRow("empty") << QByteArray() << false << QByteArray("Failed to load environments: ");
        QTest::newRow("object") << QByteArray("{}") << false
                                << QByteArray("expected an array of environments");
        QTest::newRow("directory") << QByteArray() << true << QByteArray("is a directory");
    }

    // A file that fails to load leaves an empty list and is left in place until the first save,
    // which moves it aside as one "environments.json.unreadable-*" entry holding the original
    // bytes and then writes the new file. The order entry for envA in the folders file is dropped,
    // because no loaded record has that id.
    void unreadableEnvironmentsFileIsSetAsideBeforeSave() {
        QFETCH(QByteArray, content);
        QFETCH(bool, asDirectory);
        QFETCH(QByteArray, message);
        if (asDirectory) {
            QVERIFY(QDir().mkpath(environmentsPath()));
        } else {
            TestSandbox::writeFile(environmentsPath(), content);
        }
        TestSandbox::writeFile(foldersPath(),
                               "{\"folders\":[],\"topLevelOrder\":[" + entry("env", envA) + "]}");
        std::unique_ptr<EnvironmentStore> store;
        // The store is built inside the capture so that the error printed by its constructor is
        // recorded.
        const QByteArray printed =
            TestSandbox::captureStdout([&] { store = std::make_unique<EnvironmentStore>(); });
        QVERIFY2(printed.startsWith("Failed to load environments: ") && printed.contains(message), printed);
        QVERIFY(store->environments().isEmpty());
        QVERIFY(store->topLevelOrder().isEmpty());

        store->add(environment(envB, "api"));
        const QStringList aside =
            QDir(dataFolder())
                .entryList({"environments.json.unreadable-*"}, QDir::AllEntries | QDir::NoDotAndDotDot);
        QCOMPARE(aside.size(), 1);
        if (!asDirectory) {
            // A directory cannot be read back as bytes, so only a file's content is compared.
            QCOMPARE(TestSandbox::readFile(dataFolder() + '/' + aside.first()), content);
        }
        EnvironmentStore reloaded;
        QCOMPARE(reloaded.environments(), store->environments());
    }

    // A folders file with no topLevelOrder fails to load. The folder list is then empty and the
    // order is rebuilt from the records: only envA, because envB still carries a folder id.
    // Nothing is written on load; the first folder change sets the old file aside once.
    void unreadableFoldersFileRebuildsOrderAndWritesNothing() {
        TestSandbox::writeFile(environmentsPath(),
                               environmentsFile({environment(envA, "a"), environment(envB, "b", folderF)}));
        const QByteArray folders =
            "{\"folders\":[{\"id\":\"" + UuidString::format(folderF).toLatin1() + "\",\"name\":\"F\"}]}";
        TestSandbox::writeFile(foldersPath(), folders);
        std::unique_ptr<EnvironmentStore> store;
        const QByteArray printed =
            TestSandbox::captureStdout([&] { store = std::make_unique<EnvironmentStore>(); });
        QVERIFY2(printed.startsWith("Failed to load folders: "), printed);
        QVERIFY(store->folders().isEmpty());
        QCOMPARE(store->topLevelOrder(), Order{env(envA)});
        QCOMPARE(TestSandbox::readFile(foldersPath()), folders);
        store->addFolder({folderG, "G"});
        QCOMPARE(QDir(dataFolder()).entryList({"folders.json.unreadable-*"}, QDir::Files).size(), 1);
    }

    // Loading drops order entries for unknown records and for records inside a folder, keeps both
    // entries of the repeated folder, and appends records that had no entry, here envC. The
    // folders file is not rewritten.
    void loadingReconcilesOrderWithoutWriting() {
        // B sits in a folder, C is missing from the order, a deleted environment is still listed, and
        // the folder entry is duplicated.
        TestSandbox::writeFile(environmentsPath(),
                               environmentsFile({environment(envA, "a"), environment(envB, "b", folderF),
                                                 environment(envC, "c")}));
        const QUuid gone = QUuid::createUuid();
        const QByteArray folders = "{\"folders\":[{\"id\":\"" + UuidString::format(folderF).toLatin1() +
                                   "\",\"name\":\"F\"}],\"topLevelOrder\":[" + entry("env", gone) + "," +
                                   entry("folder", folderF) + "," + entry("env", envB) + "," +
                                   entry("env", envA) + "," + entry("folder", folderF) + "]}";
        TestSandbox::writeFile(foldersPath(), folders);
        EnvironmentStore store;
        QCOMPARE(store.topLevelOrder(), (Order{folder(folderF), env(envA), folder(folderF), env(envC)}));
        QCOMPARE(TestSandbox::readFile(foldersPath()), folders);
    }

    // With no folders file, the order is built from the records outside any folder and written, so
    // a second store reads the same order.
    void missingFoldersFileIsRebuiltAndWritten() {
        TestSandbox::writeFile(environmentsPath(),
                               environmentsFile({environment(envA, "a"), environment(envB, "b", folderF),
                                                 environment(envC, "c")}));
        EnvironmentStore store;
        QCOMPARE(store.topLevelOrder(), (Order{env(envA), env(envC)}));
        EnvironmentStore reloaded;
        QCOMPARE(reloaded.topLevelOrder(), store.topLevelOrder());
        QVERIFY(QFile::exists(foldersPath()));
    }

    // QVariant stands in as an optional folder column: an invalid value means no folder. The
    // starting order is F, G, then envA when it is outside a folder, then envB. Moving into a
    // folder removes envA's entry, moving out appends it at the end, and every folder change
    // writes the folders file even when the order comes out the same.
    void updateMovesOrderEntryAndWritesFiles_data() {
        QTest::addColumn<QVariant>("oldFolder");
        QTest::addColumn<QVariant>("newFolder");
        QTest::addColumn<Order>("order");
        QTest::addColumn<bool>("foldersWritten");
        const Order start{folder(folderF), folder(folderG), env(envB)};
        QTest::newRow("rename only") << QVariant() << QVariant()
                                     << Order{folder(folderF), folder(folderG), env(envA), env(envB)}
                                     << false;
        QTest::newRow("same folder") << QVariant(folderF) << QVariant(folderF) << start << false;
        QTest::newRow("into folder") << QVariant() << QVariant(folderF) << start << true;
        QTest::newRow("out of folder")
            << QVariant(folderF) << QVariant() << (start + Order{env(envA)}) << true;
        QTest::newRow("other folder") << QVariant(folderF) << QVariant(folderG) << start << true;
    }

    void updateMovesOrderEntryAndWritesFiles() {
        QFETCH(QVariant, oldFolder);
        QFETCH(QVariant, newFolder);
        QFETCH(Order, order);
        QFETCH(bool, foldersWritten);
        const auto asFolder = [](const QVariant &v) {
            return v.isValid() ? std::optional<QUuid>(v.toUuid()) : std::nullopt;
        };
        EnvironmentStore store;
        store.addFolder({folderF, "F"});
        store.addFolder({folderG, "G"});
        store.add(environment(envA, "a", asFolder(oldFolder)));
        store.add(environment(envB, "b"));
        // The record is running, so the update must keep the store's status and pid although the
        // passed record says Stopped.
        store.setRunning(envA, 4242);
        // Both files are removed so that their existence afterwards shows which ones the update
        // wrote.
        QFile::remove(environmentsPath());
        QFile::remove(foldersPath());

        DevEnvironment changed = environment(envA, "renamed", asFolder(newFolder));
        changed.status = RunStatus::Stopped;
        store.update(changed);
        QCOMPARE(store.topLevelOrder(), order);
        QCOMPARE(store.environments().first().name, QString("renamed"));
        QCOMPARE(store.environments().first().status, RunStatus::Running);
        QCOMPARE(store.environments().first().pid, 4242);
        QVERIFY(QFile::exists(environmentsPath()));
        QCOMPARE(QFile::exists(foldersPath()), foldersWritten);
        store.setStopped(envA);
    }

    // Updating a record or folder whose id the store does not hold emits no environmentsChanged
    // signal and writes no environments file.
    void updateOfUnknownIdChangesNothing() {
        EnvironmentStore store;
        store.add(environment(envA, "a"));
        QFile::remove(environmentsPath());
        QSignalSpy environments(&store, &EnvironmentStore::environmentsChanged);
        store.update(environment(envB, "b"));
        store.updateFolder({folderF, "F"});
        QCOMPARE(environments.count(), 0);
        QVERIFY(!QFile::exists(environmentsPath()));
    }

    // Deleting a record that sits in a folder has no order entry to remove, so the folders file is
    // not written. Deleting an id that is not stored still emits both signals once and writes the
    // environments file. Deleting the remaining top-level record writes the folders file and
    // leaves only the folder in the order.
    void deleteWritesFoldersFileOnlyWhenAnEntryExisted() {
        EnvironmentStore store;
        store.addFolder({folderF, "F"});
        store.add(environment(envA, "a", folderF));
        store.add(environment(envB, "b"));
        QFile::remove(foldersPath());
        store.deleteEnvironment(store.environments().first());
        QVERIFY(!QFile::exists(foldersPath()));

        QSignalSpy environments(&store, &EnvironmentStore::environmentsChanged);
        QSignalSpy order(&store, &EnvironmentStore::topLevelOrderChanged);
        QFile::remove(environmentsPath());
        store.deleteEnvironment(environment(envC, "not in the list"));
        QCOMPARE(environments.count(), 1);
        QCOMPARE(order.count(), 1);
        QVERIFY(QFile::exists(environmentsPath()));
        store.deleteEnvironment(store.environments().first());
        QVERIFY(QFile::exists(foldersPath()));
        QVERIFY(store.topLevelOrder() == Order{folder(folderF)});
    }

    // Deleting a folder clears each member's folder id, appends the members to the end of the
    // order in list order (envA then envC after envB) and removes the folder's icon file, named
    // after the folder id, from the favicon storage directory.
    void deleteFolderFreesMembersToTheEndAndRemovesIcon() {
        EnvironmentStore store;
        store.addFolder({folderF, "F"});
        store.add(environment(envA, "a", folderF));
        store.add(environment(envB, "b"));
        store.add(environment(envC, "c", folderF));
        const QString icon = FaviconService::defaultStorageDirectory() + "/folder_" +
                             folderF.toString(QUuid::WithoutBraces) + ".png";
        TestSandbox::writeFile(icon, "png");
        store.deleteFolder({folderF, "F"});
        QCOMPARE(store.topLevelOrder(), (Order{env(envB), env(envA), env(envC)}));
        QVERIFY(store.folders().isEmpty());
        QVERIFY(store.environments(folderF).isEmpty());
        QVERIFY(!store.environments().first().folderId);
        QVERIFY(!QFile::exists(icon));
        EnvironmentStore reloaded;
        QCOMPARE(reloaded.topLevelOrder(), store.topLevelOrder());
        QCOMPARE(reloaded.environments(), store.environments());
    }

    // With a plain file where the data folder belongs, the constructor's write of the folders file
    // and the save on add both print failures, the added record stays in memory and the blocking
    // file is left unchanged.
    void unwritableDataFolderKeepsChangeInMemory() {
        TestSandbox::writeFile(dataFolder(), "a file where the data folder should be");
        std::unique_ptr<EnvironmentStore> store;
        QByteArray printed =
            TestSandbox::captureStdout([&] { store = std::make_unique<EnvironmentStore>(); });
        QVERIFY2(printed.startsWith("Failed to save folders: "), printed);
        printed = TestSandbox::captureStdout([&] { store->add(environment(envA, "a")); });
        QVERIFY2(printed.contains("Failed to save environments: "), printed);
        QCOMPARE(store->environments().size(), 1);
        QCOMPARE(TestSandbox::readFile(dataFolder()), QByteArray("a file where the data folder should be"));
    }

    // A data file kept elsewhere through a link (a dotfiles repository, say) is saved there: the link
    // stays.
    void linkedDataFileStaysALink() {
        // The store writes through the link: the link stays, its target gets the new text, and no
        // other file, hidden ones included, is left beside the target.
        const QString kept = TestSandbox::makeFolder("dotfiles") + "/environments.json";
        TestSandbox::writeFile(kept, "[]");
        QDir().mkpath(dataFolder());
        QVERIFY(QFile::link(kept, environmentsPath()));
        EnvironmentStore store;
        store.add(environment(envA, "a"));
        QCOMPARE(QFileInfo(environmentsPath()).symLinkTarget(), kept);
        QVERIFY(TestSandbox::readFile(kept).contains("\"name\" : \"a\""));
        QCOMPARE(QDir(QFileInfo(kept).path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"environments.json"});
    }
};

TOLVIN_TEST_MAIN(TestEnvironmentStore)
#include "tst_EnvironmentStore.moc"
