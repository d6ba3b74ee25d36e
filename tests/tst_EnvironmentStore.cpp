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

namespace {

const QUuid envA("{AAAAAAAA-0000-4000-8000-000000000001}");
const QUuid envB("{AAAAAAAA-0000-4000-8000-000000000002}");
const QUuid envC("{AAAAAAAA-0000-4000-8000-000000000003}");
const QUuid folderF("{FFFFFFFF-0000-4000-8000-000000000001}");
const QUuid folderG("{FFFFFFFF-0000-4000-8000-000000000002}");

QString dataFolder() {
    return QDir::homePath() + "/.tolvin";
}
QString environmentsPath() {
    return dataFolder() + "/environments.json";
}
QString foldersPath() {
    return dataFolder() + "/folders.json";
}

// With a known id, as read back from a file.
DevEnvironment environment(const QUuid &id, const QString &name, std::optional<QUuid> folder = std::nullopt) {
    DevEnvironment record = TestRecords::environment(name, folder, "run " + name);
    record.id = id;
    record.ide = IDEType::Zed;
    return record;
}

QByteArray environmentsFile(const QList<DevEnvironment> &environments) {
    QByteArray text = "[";
    for (const DevEnvironment &env : environments) {
        text += QJsonDocument(env.toJson()).toJson(QJsonDocument::Compact) + ",";
    }
    text.chop(environments.isEmpty() ? 0 : 1);
    return text + "]";
}

QByteArray entry(const char *kind, const QUuid &id) {
    return QByteArray("{\"kind\":\"") + kind + "\",\"id\":\"" + UuidString::format(id).toLatin1() + "\"}";
}

using Order = QList<TopLevelItem>;
TopLevelItem env(const QUuid &id) {
    return {TopLevelItem::Kind::Env, id};
}
TopLevelItem folder(const QUuid &id) {
    return {TopLevelItem::Kind::Folder, id};
}

} // namespace

class TestEnvironmentStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        qputenv("HOME", QFile::encodeName(TestSandbox::makeFolder("home")));
        UserDefaults::remove("runningPIDs");
    }

    void firstStartWritesEmptyFoldersFileOnly() {
        EnvironmentStore store;
        QCOMPARE(TestSandbox::readFile(foldersPath()),
                 QByteArray("{\n  \"folders\" : [],\n  \"topLevelOrder\" : []\n}"));
        QVERIFY(!QFile::exists(environmentsPath()));
        QCOMPARE(store.storageURL(), environmentsPath());
    }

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

    void dataFolderRuleIsEvaluatedAtEveryUse() {
        EnvironmentStore store;
        store.add(environment(envA, "web"));
        QVERIFY(QFile::exists(environmentsPath()));
        // iCloud Drive appears while running: the next save goes there, nothing moves.
        const QString cloud = QDir::homePath() + "/Library/Mobile Documents/com~apple~CloudDocs";
        QVERIFY(QDir().mkpath(cloud));
        QCOMPARE(store.storageURL(), cloud + "/Tolvin/environments.json");
        store.add(environment(envB, "api"));
        QVERIFY(QFile::exists(cloud + "/Tolvin/environments.json"));
        QVERIFY(QFile::exists(cloud + "/Tolvin/folders.json"));
        QVERIFY(QFile::exists(environmentsPath()));
        EnvironmentStore fromCloud;
        QCOMPARE(fromCloud.environments().size(), 2);
    }

    void unreadableEnvironmentsFileIsSetAsideBeforeSave_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("asDirectory");
        QTest::addColumn<QByteArray>("message");
        const QByteArray good = environmentsFile({environment(envA, "web")});
        QByteArray missingIde = good;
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
            QCOMPARE(TestSandbox::readFile(dataFolder() + '/' + aside.first()), content);
        }
        EnvironmentStore reloaded;
        QCOMPARE(reloaded.environments(), store->environments());
    }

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
        store.setRunning(envA, 4242);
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

    // A view follows an operation once: the operation's notifications come first, then, once its files
    // are written, one changesCompleted(); an operation that changes nothing sends none.
    void operationCompletesOnceAfterItsNotifications_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("notifications");
        QTest::addColumn<int>("completions");
        QTest::newRow("add") << "add" << 2 << 1;
        QTest::newRow("rename") << "rename" << 3 << 1;
        QTest::newRow("delete folder with members") << "delete folder" << 6 << 1;
        // One notification for each entry the order gets.
        QTest::newRow("import with an empty order") << "import" << 6 << 1;
        QTest::newRow("run") << "run" << 2 << 1;
        QTest::newRow("move") << "move" << 1 << 1;
        QTest::newRow("update of an unknown id") << "update unknown" << 0 << 0;
        QTest::newRow("stop while stopped") << "stop stopped" << 0 << 0;
    }

    void operationCompletesOnceAfterItsNotifications() {
        QFETCH(QString, operation);
        QFETCH(int, notifications);
        QFETCH(int, completions);
        EnvironmentStore store;
        store.addFolder({folderF, "F"});
        store.add(environment(envA, "a", folderF));
        store.add(environment(envB, "b", folderF));
        QStringList sent;
        QByteArray fileAtCompletion;
        connect(&store, &EnvironmentStore::environmentsChanged, this, [&] { sent.append("notified"); });
        connect(&store, &EnvironmentStore::foldersChanged, this, [&] { sent.append("notified"); });
        connect(&store, &EnvironmentStore::topLevelOrderChanged, this, [&] { sent.append("notified"); });
        connect(&store, &EnvironmentStore::changesCompleted, this, [&] {
            sent.append("completed");
            fileAtCompletion =
                TestSandbox::readFile(environmentsPath()) + TestSandbox::readFile(foldersPath());
        });

        if (operation == "add")
            store.add(environment(envC, "c"));
        else if (operation == "rename")
            store.update(environment(envA, "renamed", folderF));
        else if (operation == "delete folder")
            store.deleteFolder({folderF, "F"});
        else if (operation == "import")
            QVERIFY(
                store.importJSON(R"({"version": 1, "folders": [], "topLevelOrder": [], "environments": )" +
                                 environmentsFile({environment(envA, "a"), environment(envB, "b")}) + "}"));
        else if (operation == "run")
            store.setRunning(envA, 100);
        else if (operation == "move")
            store.moveTopLevelItem(0, 0);
        else if (operation == "update unknown")
            store.update(environment(envC, "c"));
        else
            store.setStopped(envA);

        QStringList expected(notifications, "notified");
        if (completions)
            expected.append("completed");
        QCOMPARE(sent, expected);
        if (completions)
            QCOMPARE(fileAtCompletion,
                     TestSandbox::readFile(environmentsPath()) + TestSandbox::readFile(foldersPath()));
        store.setStopped(envA);
    }

    void runStateGoesToRegistryOnly() {
        EnvironmentStore store;
        store.add(environment(envA, "a"));
        const QByteArray file = TestSandbox::readFile(environmentsPath());
        QSignalSpy changes(&store, &EnvironmentStore::environmentsChanged);
        store.setRunning(envA, 100);
        QCOMPARE(changes.count(), 2);
        store.setRunning(envA, 100);
        QCOMPARE(changes.count(), 2);
        QCOMPARE(UserDefaults::value("runningPIDs").toMap(), (QVariantMap{{UuidString::format(envA), 100}}));
        store.setRunning(envA, 200);
        QCOMPARE(UserDefaults::value("runningPIDs").toMap(), (QVariantMap{{UuidString::format(envA), 200}}));
        store.setStopped(envA);
        QCOMPARE(changes.count(), 6);
        QVERIFY(UserDefaults::value("runningPIDs").toMap().isEmpty());
        UserDefaults::setValue("runningPIDs", QVariantMap{{"marker", 1}});
        store.setStopped(envA);
        QCOMPARE(UserDefaults::value("runningPIDs").toMap(), (QVariantMap{{"marker", 1}}));
        QCOMPARE(TestSandbox::readFile(environmentsPath()), file);
    }

    void creationAdoptsRegistryProcessesAndPortListeners() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        DevEnvironment fromRegistry = environment(envA, "a");
        fromRegistry.port = server.serverPort(); // adopted from the registry: no look-up
        DevEnvironment listening = environment(envB, "b");
        listening.port = server.serverPort();
        DevEnvironment idle = environment(envC, "c");
        idle.port = 1;
        TestSandbox::writeFile(environmentsPath(), environmentsFile({fromRegistry, listening, idle}));
        UserDefaults::setValue("runningPIDs", QVariantMap{{UuidString::format(envA), 1}});

        EnvironmentStore store;
        QCOMPARE(store.environments().at(0).pid, 1);
        QTRY_COMPARE_WITH_TIMEOUT(store.environments().at(1).pid, qint32(getpid()), 20000);
        QCOMPARE(store.environments().at(1).status, RunStatus::Running);
        QCOMPARE(store.environments().at(2).status, RunStatus::Stopped);
        QCOMPARE(UserDefaults::value("runningPIDs").toMap(),
                 (QVariantMap{{UuidString::format(envA), 1}, {UuidString::format(envB), getpid()}}));
    }

    // Creation does not wait for lsof; what the user does before its answer is kept.
    void listenersAreAdoptedAfterCreationWithoutUndoingAStart() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        DevEnvironment started = environment(envA, "a");
        started.port = server.serverPort();
        DevEnvironment listening = environment(envB, "b");
        listening.port = server.serverPort();
        TestSandbox::writeFile(environmentsPath(), environmentsFile({started, listening}));
        UserDefaults::remove("runningPIDs");

        EnvironmentStore store;
        QCOMPARE(store.environments().at(1).status, RunStatus::Stopped); // lsof has not answered yet
        store.setRunning(envA, 4242);
        QTRY_COMPARE_WITH_TIMEOUT(store.environments().at(1).pid, qint32(getpid()), 20000);
        QCOMPARE(store.environments().at(0).pid, 4242);
        QCOMPARE(UserDefaults::value("runningPIDs").toMap(),
                 (QVariantMap{{UuidString::format(envA), 4242}, {UuidString::format(envB), getpid()}}));
    }

    void moveEndsAtTargetIndex_data() {
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("result");
        QTest::newRow("A over C") << 0 << 2 << "BCAD";
        QTest::newRow("D over B") << 3 << 1 << "ADBC";
        QTest::newRow("B over C") << 1 << 2 << "ACBD";
        QTest::newRow("onto itself") << 2 << 2 << "ABCD";
    }

    void moveEndsAtTargetIndex() {
        QFETCH(int, source);
        QFETCH(int, target);
        QFETCH(QString, result);
        EnvironmentStore store;
        for (const QChar name : QString("ABCD")) {
            store.add(environment(QUuid::createUuid(), name));
        }
        const QByteArray saved = TestSandbox::readFile(foldersPath());
        store.moveTopLevelItem(source, target);
        QString names;
        for (const TopLevelItem &item : store.topLevelOrder()) {
            for (const DevEnvironment &e : store.environments()) {
                names += e.id == item.id ? e.name : QString();
            }
        }
        QCOMPARE(names, result);
        QCOMPARE(TestSandbox::readFile(foldersPath()), saved);
    }

    void exportThenImportRoundTrips() {
        EnvironmentStore store;
        store.addFolder({folderF, "F"});
        store.add(environment(envA, "a", folderF));
        store.add(environment(envB, "b"));
        store.setRunning(envB, 77);
        const QByteArray bundle = store.exportJSON();
        QVERIFY(bundle.startsWith("{\n  \"environments\" : [\n"));
        QVERIFY(bundle.endsWith("  \"version\" : 1\n}"));
        QVERIFY(!bundle.contains("status") && !bundle.contains("pid"));

        qputenv("HOME", QFile::encodeName(TestSandbox::makeFolder("other-machine")));
        EnvironmentStore other;
        QVERIFY(other.importJSON(bundle));
        QCOMPARE(other.folders(), store.folders());
        QCOMPARE(other.topLevelOrder(), store.topLevelOrder());
        QCOMPARE(other.environments().at(1).status, RunStatus::Stopped);
        QCOMPARE(other.environments().at(0), store.environments().at(0));
        UserDefaults::remove("runningPIDs");
        EnvironmentStore reloaded;
        QCOMPARE(reloaded.environments(), other.environments());
        QCOMPARE(reloaded.topLevelOrder(), other.topLevelOrder());
    }

    void importForms_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("imports");
        QTest::addColumn<Order>("order");
        const QByteArray envs = environmentsFile({environment(envA, "a", folderF), environment(envB, "b")});
        const QByteArray folders =
            "[{\"id\":\"" + UuidString::format(folderF).toLatin1() + "\",\"name\":\"F\"}]";
        const auto bundle = [&](const QByteArray &version, const QByteArray &order = {}) {
            return (version.isNull() ? "{" : "{\"version\":" + version + ',') + "\"environments\":" + envs +
                   ",\"folders\":" + folders + ",\"topLevelOrder\":[" + order + "]}";
        };
        QTest::newRow("version 2, empty order") << bundle("2") << true << Order{folder(folderF), env(envB)};
        QTest::newRow("order lists a member") << bundle("1", entry("env", envA) + "," + entry("env", envB))
                                              << true << Order{env(envB), folder(folderF)};
        QTest::newRow("bare array") << envs << true << Order{env(envB)};
        QTest::newRow("no version") << bundle({}) << false << Order{};
        QTest::newRow("version a string") << bundle("\"1\"") << false << Order{};
        QTest::newRow("version a fraction") << bundle("1.5") << false << Order{};
        QTest::newRow("not json") << QByteArray("{{") << false << Order{};
        QTest::newRow("empty") << QByteArray() << false << Order{};
        QTest::newRow("array with a bad record") << QByteArray("[{\"id\":\"x\"}]") << false << Order{};
    }

    void importForms() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, imports);
        QFETCH(Order, order);
        EnvironmentStore store;
        store.add(environment(envC, "existing"));
        const QByteArray environmentsBefore = TestSandbox::readFile(environmentsPath());
        const QByteArray foldersBefore = TestSandbox::readFile(foldersPath());
        QString error;
        QCOMPARE(store.importJSON(bytes, &error), imports);
        if (!imports) {
            QVERIFY(!error.isEmpty());
            QCOMPARE(store.environments().size(), 1);
            QCOMPARE(TestSandbox::readFile(environmentsPath()), environmentsBefore);
            QCOMPARE(TestSandbox::readFile(foldersPath()), foldersBefore);
            return;
        }
        QCOMPARE(store.topLevelOrder(), order);
        EnvironmentStore reloaded;
        QCOMPARE(reloaded.topLevelOrder(), order);
        QCOMPARE(reloaded.environments().size(), 2);
        QCOMPARE(reloaded.environments().first().folderId, std::optional<QUuid>(folderF));
    }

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
