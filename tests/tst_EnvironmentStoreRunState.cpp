/*
 * Checks the run-state side of EnvironmentStore. It covers which change signals each operation
 * emits and when changesCompleted follows, and how setRunning and setStopped keep pids in the
 * runningPIDs registry without touching the environments file. It also covers how a new store
 * adopts running processes, from two sources: pids already in the registry, and, for records with
 * a port, an asynchronous look-up of the process listening there. The listener tests open a
 * QTcpServer in this process, so the adopted pid is getpid().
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

class TestEnvironmentStoreRunState : public EnvironmentStoreFixture {
    Q_OBJECT

private Q_SLOTS:
    // A view follows an operation once: the operation's notifications come first, then, once its files
    // are written, one changesCompleted(); an operation that changes nothing sends none.
    void operationCompletesOnceAfterItsNotifications_data() {
        // Each row gives the expected count of change signals of any kind, then whether one
        // changesCompleted follows them; every row starts from folder F holding a and b.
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
        // All three change signals append the same token, so only their number and their place
        // before the completion are compared.
        connect(&store, &EnvironmentStore::environmentsChanged, this, [&] { sent.append("notified"); });
        connect(&store, &EnvironmentStore::foldersChanged, this, [&] { sent.append("notified"); });
        connect(&store, &EnvironmentStore::topLevelOrderChanged, this, [&] { sent.append("notified"); });
        connect(&store, &EnvironmentStore::changesCompleted, this, [&] {
            sent.append("completed");
            // Both files are read inside the completion slot and compared with the files
            // afterwards, which shows they were already written when changesCompleted fired.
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
        // Stops a again so the registry holds no pid for it once the row ends.
        store.setStopped(envA);
    }

    void runStateGoesToRegistryOnly() {
        EnvironmentStore store;
        store.add(environment(envA, "a"));
        const QByteArray file = TestSandbox::readFile(environmentsPath());
        QSignalSpy changes(&store, &EnvironmentStore::environmentsChanged);
        // Starting emits two environmentsChanged; repeating the same pid emits none and leaves the
        // registry as it was.
        store.setRunning(envA, 100);
        QCOMPARE(changes.count(), 2);
        store.setRunning(envA, 100);
        QCOMPARE(changes.count(), 2);
        QCOMPARE(UserDefaults::value("runningPIDs").toMap(), (QVariantMap{{UuidString::format(envA), 100}}));
        // A new pid overwrites the registry entry; this change and the stop below together raise
        // the count from 2 to 6.
        store.setRunning(envA, 200);
        QCOMPARE(UserDefaults::value("runningPIDs").toMap(), (QVariantMap{{UuidString::format(envA), 200}}));
        store.setStopped(envA);
        QCOMPARE(changes.count(), 6);
        QVERIFY(UserDefaults::value("runningPIDs").toMap().isEmpty());
        // With a foreign key planted, stopping an already stopped environment must leave the
        // registry untouched rather than rewriting it.
        UserDefaults::setValue("runningPIDs", QVariantMap{{"marker", 1}});
        store.setStopped(envA);
        QCOMPARE(UserDefaults::value("runningPIDs").toMap(), (QVariantMap{{"marker", 1}}));
        // None of the run-state changes above rewrote the environments file.
        QCOMPARE(TestSandbox::readFile(environmentsPath()), file);
    }

    void creationAdoptsRegistryProcessesAndPortListeners() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // a and b share the listening port, but only b lacks a registry entry, so only b depends
        // on the look-up. Nothing listens on c's port 1, so c stays stopped.
        DevEnvironment fromRegistry = environment(envA, "a");
        fromRegistry.port = server.serverPort(); // adopted from the registry: no look-up
        DevEnvironment listening = environment(envB, "b");
        listening.port = server.serverPort();
        DevEnvironment idle = environment(envC, "c");
        idle.port = 1;
        TestSandbox::writeFile(environmentsPath(), environmentsFile({fromRegistry, listening, idle}));
        // Registry pid 1 for a must survive creation even though a's port has a listener in this
        // process.
        UserDefaults::setValue("runningPIDs", QVariantMap{{UuidString::format(envA), 1}});

        EnvironmentStore store;
        QCOMPARE(store.environments().at(0).pid, 1);
        // The look-up answers asynchronously, so b's pid is polled for up to 20 seconds; it should
        // be this test process, which owns the server.
        QTRY_COMPARE_WITH_TIMEOUT(store.environments().at(1).pid, qint32(getpid()), 20000);
        QCOMPARE(store.environments().at(1).status, RunStatus::Running);
        QCOMPARE(store.environments().at(2).status, RunStatus::Stopped);
        // Adopting b's listener also writes b into the registry, next to a's original entry.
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
        // An empty registry leaves both records to the look-up.
        UserDefaults::remove("runningPIDs");

        EnvironmentStore store;
        QCOMPARE(store.environments().at(1).status, RunStatus::Stopped); // lsof has not answered yet
        // a is started before the look-up answers. Afterwards a keeps 4242 even though this
        // process also listens on its port, while b gets getpid().
        store.setRunning(envA, 4242);
        QTRY_COMPARE_WITH_TIMEOUT(store.environments().at(1).pid, qint32(getpid()), 20000);
        QCOMPARE(store.environments().at(0).pid, 4242);
        QCOMPARE(UserDefaults::value("runningPIDs").toMap(),
                 (QVariantMap{{UuidString::format(envA), 4242}, {UuidString::format(envB), getpid()}}));
    }
};

TOLVIN_TEST_MAIN(TestEnvironmentStoreRunState)
#include "tst_EnvironmentStoreRunState.moc"
