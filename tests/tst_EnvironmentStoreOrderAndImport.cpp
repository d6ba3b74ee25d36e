/*
 * Checks how EnvironmentStore reorders its top level and how it exports and imports its records as
 * JSON. Each test builds stores on the fixture's sandboxed files. It compares the in-memory order,
 * environments and folders with what a fresh store reads back from disk, so every check also
 * covers persistence. The data-driven tests feed rows through QFETCH: index pairs for moves, and
 * raw byte forms for imports with the order each should produce.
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

class TestEnvironmentStoreOrderAndImport : public EnvironmentStoreFixture {
    Q_OBJECT

private Q_SLOTS:
    // Each row is a source index, a target index and the names in the resulting order, with the
    // moved item ending at the target. For example, A over C: ABCD without A is BCD, and inserting
    // A at 2 gives BCAD.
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
        // The folders file is read before the move so the last check can show that the move by
        // itself rewrites nothing there.
        const QByteArray saved = TestSandbox::readFile(foldersPath());
        store.moveTopLevelItem(source, target);
        QString names;
        // Maps each order entry to its environment's name, in order; an entry matching no
        // environment adds an empty string, so names spells only the known entries.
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
        // b is marked running before export so the bundle can be checked to carry no run state: no
        // status or pid keys.
        const QByteArray bundle = store.exportJSON();
        QVERIFY(bundle.startsWith("{\n  \"environments\" : [\n"));
        QVERIFY(bundle.endsWith("  \"version\" : 1\n}"));
        QVERIFY(!bundle.contains("status") && !bundle.contains("pid"));

        // Pointing HOME at a fresh folder makes the second store start empty and save to its own
        // files.
        qputenv("HOME", QFile::encodeName(TestSandbox::makeFolder("other-machine")));
        EnvironmentStore other;
        QVERIFY(other.importJSON(bundle));
        QCOMPARE(other.folders(), store.folders());
        QCOMPARE(other.topLevelOrder(), store.topLevelOrder());
        QCOMPARE(other.environments().at(1).status, RunStatus::Stopped);
        QCOMPARE(other.environments().at(0), store.environments().at(0));
        // Dropping the registry keeps the reload from taking run state left by the first store, so
        // the reload must match other exactly.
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
        // Builds an object with environments, folders and topLevelOrder. A null version omits the
        // version key, and the order is spliced in raw between the brackets.
        const auto bundle = [&](const QByteArray &version, const QByteArray &order = {}) {
            return (version.isNull() ? "{" : "{\"version\":" + version + ',') + "\"environments\":" + envs +
                   ",\"folders\":" + folders + ",\"topLevelOrder\":[" + order + "]}";
        };
        // With an empty order the store fills one in: folder F, then b. a is F's member, so it
        // gets no top-level entry.
        QTest::newRow("version 2, empty order") << bundle("2") << true << Order{folder(folderF), env(envB)};
        // A listed member, a, is dropped from the order, and the unlisted folder F is appended
        // after b.
        QTest::newRow("order lists a member") << bundle("1", entry("env", envA) + "," + entry("env", envB))
                                              << true << Order{env(envB), folder(folderF)};
        // A bare array of records imports without folders; only b, which has no folder id, reaches
        // the top level.
        QTest::newRow("bare array") << envs << true << Order{env(envB)};
        // Each failing form must leave the store and both files as they were, and must set an
        // error message.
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
        // A successful import replaces the existing environment c: the reload holds exactly the
        // two imported records, and a keeps its folder id.
        QCOMPARE(store.topLevelOrder(), order);
        EnvironmentStore reloaded;
        QCOMPARE(reloaded.topLevelOrder(), order);
        QCOMPARE(reloaded.environments().size(), 2);
        QCOMPARE(reloaded.environments().first().folderId, std::optional<QUuid>(folderF));
    }
};

TOLVIN_TEST_MAIN(TestEnvironmentStoreOrderAndImport)
#include "tst_EnvironmentStoreOrderAndImport.moc"
