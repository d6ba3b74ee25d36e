/*
 * Pins the popover heights that MainPopoverSizing returns for the environments tab, the ports tab
 * and the folders list, in pixels. The rows show that an empty list gets its own height, taller
 * than one entry. Heights grow with the count and stop growing at twelve rows, past which the list
 * scrolls. Each test is a plain table lookup with no shared state.
 */
#include "TestSandbox.h"

#include "Views/MainPopoverSizing.h"

class TestMainPopoverSizing : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void environmentsTab_data() {
        QTest::addColumn<int>("topLevelItems");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("environments");
        QTest::addColumn<int>("height");
        // With no top-level entry the empty-state height applies whatever the row and environment
        // counts are.
        QTest::newRow("no top-level entry") << 0 << 0 << 0 << 273;
        QTest::newRow("no top-level entry, children counted") << 0 << 4 << 6 << 273;
        QTest::newRow("one environment") << 1 << 1 << 1 << 140;
        QTest::newRow("three environments") << 3 << 3 << 3 << 238;
        QTest::newRow("five environments, search bar") << 5 << 5 << 5 << 377;
        QTest::newRow("twelve rows") << 12 << 12 << 12 << 720;
        QTest::newRow("rows beyond twelve scroll") << 30 << 30 << 30 << 720;
        // environments changes the height even when rows is 1, so a collapsed folder of five
        // differs from a single environment; expanding it adds its rows.
        QTest::newRow("collapsed folder of five") << 1 << 1 << 5 << 181;
        QTest::newRow("expanded folder of five") << 1 << 6 << 5 << 426;
    }

    void environmentsTab() {
        QFETCH(int, topLevelItems);
        QFETCH(int, rows);
        QFETCH(int, environments);
        QFETCH(int, height);
        QCOMPARE(MainPopoverSizing::environmentsTabHeight(topLevelItems, rows, environments), height);
    }

    void portsTab_data() {
        QTest::addColumn<int>("ports");
        QTest::addColumn<int>("height");
        QTest::newRow("none") << 0 << 313;
        QTest::newRow("one") << 1 << 180;
        QTest::newRow("three") << 3 << 278;
        // The row names mark the counts from which the search bar is part of the height.
        QTest::newRow("four, search bar") << 4 << 368;
        QTest::newRow("twelve") << 12 << 760;
        QTest::newRow("forty") << 40 << 760;
    }

    void portsTab() {
        QFETCH(int, ports);
        QFETCH(int, height);
        QCOMPARE(MainPopoverSizing::portsTabHeight(ports), height);
    }

    void foldersList_data() {
        QTest::addColumn<int>("folders");
        QTest::addColumn<int>("height");
        QTest::newRow("none") << 0 << 237;
        QTest::newRow("one") << 1 << 104;
        QTest::newRow("three") << 3 << 202;
        QTest::newRow("twelve") << 12 << 643;
        QTest::newRow("twenty") << 20 << 643;
    }

    void foldersList() {
        QFETCH(int, folders);
        QFETCH(int, height);
        QCOMPARE(MainPopoverSizing::foldersListHeight(folders), height);
    }
};

TOLVIN_TEST_MAIN(TestMainPopoverSizing)
#include "tst_MainPopoverSizing.moc"
