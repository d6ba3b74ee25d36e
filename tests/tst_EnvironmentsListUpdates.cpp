// The environments list follows a change that leaves every row in its place (a run, a stop, a rename)
// by bringing only the rows in view up to date, and the search by foldings it prepares once per change.
// These cases catch a row or a search result that stays as it was before such a change.
#include "AppFixture.h"
#include "HeldProcess.h"
#include "TestRecords.h"
#include "TestSandbox.h"

#include "Services/EnvironmentStore.h"
#include "Views/ContentView.h"
#include "Views/EnvironmentRowView.h"
#include "Views/EnvironmentsListView.h"
#include "Views/FolderRowView.h"
#include "Views/LazyRowStack.h"
#include "Views/PopoverScreen.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include <memory>

using Kind = EnvironmentsListView::Entry::Kind;
using TestRecords::environment;
using TestRecords::folder;

class TestEnvironmentsListUpdates : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<HeldProcess> m_process;
    ContentView *m_content = nullptr;

    EnvironmentStore *store() const { return m_app->store(); }

    EnvironmentsListView *list() const {
        return m_content->screenWidget()->findChild<EnvironmentsListView *>(
            QStringLiteral("environmentsList"));
    }

    QUuid idOf(const QString &name) const {
        for (const DevEnvironment &record : store()->environments()) {
            if (record.name == name)
                return record.id;
        }
        return {};
    }

    // The row built for the entry of that environment (its full row, or its member row), or null.
    EnvironmentRowView *rowOf(const QUuid &id) const {
        const auto &entries = list()->entries();
        for (qsizetype index = 0; index < entries.size(); ++index) {
            if (entries.at(index).kind == Kind::Environment && entries.at(index).id == id) {
                QWidget *widget = list()->rows()->widgetAt(int(index));
                return widget ? widget->findChild<EnvironmentRowView *>() : nullptr;
            }
        }
        return nullptr;
    }

    FolderRowView *folderRow() const {
        for (QWidget *widget : list()->rows()->builtWidgets()) {
            if (auto *row = qobject_cast<FolderRowView *>(widget))
                return row;
        }
        return nullptr;
    }

    // What a row shows: its name (or command, for a member) and whether it says it runs.
    static QString shown(const EnvironmentRowView *row) {
        const auto *name = row->findChild<QLabel *>(QStringLiteral("nameText"));
        const QString text =
            name ? name->text() : row->findChild<QLabel *>(QStringLiteral("commandText"))->text();
        const bool running = row->findChild<QWidget *>(QStringLiteral("runningStatus"))->isVisibleTo(row);
        return text + (running ? QStringLiteral(" running") : QString());
    }

    QStringList rowNames() const {
        QStringList names;
        for (const auto &entry : list()->entries()) {
            if (entry.kind == Kind::Environment)
                names.append(list()->model().environment(entry).name);
        }
        return names;
    }

    void search(const QString &text) {
        list()->findChild<QLineEdit *>(QStringLiteral("searchField"))->setText(text);
        QCOMPARE(m_content->searchText(), text);
    }

    void rename(const QString &from, const QString &to) {
        DevEnvironment record = *store()->environment(idOf(from));
        record.name = to;
        store()->update(record);
    }

private Q_SLOTS:
    void init() {
        m_process = std::make_unique<HeldProcess>();
        m_app = std::make_unique<AppFixture>();
        m_app->start();
        m_content = m_app->content();
        QVERIFY(m_content);
        QVERIFY(list());
    }

    void cleanup() {
        m_content = nullptr;
        m_app.reset();
        m_process.reset();
    }

    // Each change reaches the row that shows the environment, whether the row is in view at the change or
    // comes into view later, and leaves the other rows as they were.
    void changeReachesItsRowOnly_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("inView");
        QTest::addColumn<QString>("expected");
        for (const bool inView : {true, false}) {
            const QString where = inView ? QStringLiteral(" in view") : QStringLiteral(" out of view");
            QTest::newRow(qPrintable("run" + where)) << "run" << inView << "env 1 running";
            QTest::newRow(qPrintable("stop" + where)) << "stop" << inView << "env 1";
            QTest::newRow(qPrintable("rename" + where)) << "rename" << inView << "renamed";
            QTest::newRow(qPrintable("rename while running" + where))
                << "rename running" << inView << "renamed running";
        }
    }

    void changeReachesItsRowOnly() {
        QFETCH(QString, change);
        QFETCH(bool, inView);
        QFETCH(QString, expected);
        for (int index = 0; index < 40; ++index)
            store()->add(environment(QStringLiteral("env %1").arg(index)));
        const QUuid target = idOf(QStringLiteral("env 1"));
        const bool runningBefore =
            change == QLatin1String("stop") || change == QLatin1String("rename running");
        if (runningBefore)
            store()->setRunning(target, m_process->pid());
        QTRY_VERIFY(rowOf(target));
        QTRY_COMPARE(shown(rowOf(target)), runningBefore ? "env 1 running" : "env 1");
        QScrollBar *scroll = list()->rows()->verticalScrollBar();
        if (!inView) {
            scroll->setValue(scroll->maximum());
            QTRY_VERIFY(!rowOf(target));
        }
        const QList<LazyRowStack::Item> items = list()->rows()->items();
        const EnvironmentRowView *neighbour = rowOf(idOf(QStringLiteral("env 2")));

        if (change == QLatin1String("run"))
            store()->setRunning(target, m_process->pid());
        else if (change == QLatin1String("stop"))
            store()->setStopped(target);
        else
            rename(QStringLiteral("env 1"), QStringLiteral("renamed"));
        QCoreApplication::processEvents();

        if (!inView) {
            scroll->setValue(0);
            QTRY_VERIFY(rowOf(target));
        }
        QCOMPARE(shown(rowOf(target)), expected);
        QCOMPARE(rowOf(target)->environment(), *store()->environment(target));
        // The same rows in the same places: the list was not built again.
        QVERIFY(list()->rows()->items().constData() == items.constData());
        if (inView)
            QCOMPARE(rowOf(idOf(QStringLiteral("env 2"))), neighbour);
        QCOMPARE(shown(rowOf(idOf(QStringLiteral("env 2")))), QStringLiteral("env 2"));
    }

    // A member's run shows in its open folder: in the member's row and in the folder's running mark.
    void memberRunReachesItsFolder() {
        const EnvironmentFolder tools = folder(QStringLiteral("Tools"));
        store()->addFolder(tools);
        store()->add(environment(QStringLiteral("lint"), tools.id, QStringLiteral("npm run lint")));
        store()->add(environment(QStringLiteral("test"), tools.id, QStringLiteral("npm test")));
        m_content->toggleExpand(tools.id);
        const QUuid lint = idOf(QStringLiteral("lint"));
        QTRY_VERIFY(rowOf(lint) && folderRow());
        QVERIFY(!folderRow()->state().hasRunningChild);

        store()->setRunning(lint, m_process->pid());
        QCoreApplication::processEvents();
        QCOMPARE(shown(rowOf(lint)), QStringLiteral("npm run lint running"));
        QCOMPARE(shown(rowOf(idOf(QStringLiteral("test")))), QStringLiteral("npm test"));
        QVERIFY(folderRow()->state().hasRunningChild);
        QVERIFY(folderRow()->findChild<QWidget *>(QStringLiteral("runningMark"))->isVisibleTo(folderRow()));

        store()->setStopped(lint);
        QCoreApplication::processEvents();
        QCOMPARE(shown(rowOf(lint)), QStringLiteral("npm run lint"));
        QVERIFY(!folderRow()->state().hasRunningChild);
    }

    // A rename brings an environment into the results or takes it out, case and accents ignored, however
    // the search text came to be: typed before the rename, or extended after it.
    void searchFollowsRenames_data() {
        QTest::addColumn<QString>("searchBefore");
        QTest::addColumn<QString>("renamed");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("searchAfter");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("renamed into the results") << "zeta"
                                                  << "mail"
                                                  << "Zeta gateway"
                                                  << "zeta" << QStringList{"Zeta gateway", "zeta api"};
        QTest::newRow("renamed with accents") << "zeta"
                                              << "mail"
                                              << "ZÉTA gateway"
                                              << "zeta" << QStringList{"ZÉTA gateway", "zeta api"};
        QTest::newRow("renamed out of the results") << "api"
                                                    << "zeta api"
                                                    << "zeta"
                                                    << "api" << QStringList{"web api"};
        // The renamed one was not among the matches of the shorter text.
        QTest::newRow("search extended after the rename") << "a"
                                                          << "worker"
                                                          << "zeta gateway"
                                                          << "gat" << QStringList{"zeta gateway"};
        QTest::newRow("renamed, then the search cleared")
            << "zeta"
            << "mail"
            << "Zeta gateway"
            << "" << QStringList{"worker", "web api", "zeta api", "Zeta gateway"};
    }

    void searchFollowsRenames() {
        QFETCH(QString, searchBefore);
        QFETCH(QString, renamed);
        QFETCH(QString, newName);
        QFETCH(QString, searchAfter);
        QFETCH(QStringList, expected);
        int index = 0;
        for (const char *name : {"worker", "web api", "zeta api", "mail"}) {
            DevEnvironment record =
                environment(QString::fromLatin1(name), std::nullopt, QStringLiteral("./run"));
            record.workingDirectory = QStringLiteral("/srv/%1").arg(++index);
            store()->add(record);
        }
        search(searchBefore);
        QCoreApplication::processEvents();
        QVERIFY(!rowNames().contains(newName));
        rename(renamed, newName);
        QCoreApplication::processEvents();
        if (searchAfter != searchBefore)
            search(searchAfter);
        QCoreApplication::processEvents();
        QStringList names = rowNames();
        QStringList sortedExpected = expected;
        if (!searchAfter.isEmpty()) {
            names.sort();
            sortedExpected.sort();
        }
        QCOMPARE(names, sortedExpected);
        // Every row in view shows the record as the store has it.
        for (QWidget *widget : list()->rows()->builtWidgets()) {
            if (const auto *row = widget->findChild<EnvironmentRowView *>())
                QCOMPARE(row->environment(), *store()->environment(row->environment().id));
        }
    }

    // A rename made while another screen shows reaches the results of the search the list comes back to.
    void searchFollowsARenameMadeOnAnotherScreen() {
        for (const char *name : {"worker", "zeta api", "mail", "web"})
            store()->add(environment(QString::fromLatin1(name)));
        search(QStringLiteral("zeta"));
        QTRY_COMPARE(rowNames(), QStringList{"zeta api"});
        m_content->navigate(PopoverScreen::detail(*store()->environment(idOf(QStringLiteral("worker")))),
                            false);
        QTRY_VERIFY(!list());
        rename(QStringLiteral("mail"), QStringLiteral("Zeta gateway"));
        QCoreApplication::processEvents();
        m_content->navigate(PopoverScreen::list(), false);
        QTRY_VERIFY(list());
        QCOMPARE(m_content->searchText(), QStringLiteral("zeta"));
        QTRY_COMPARE(rowNames(), (QStringList{"zeta api", "Zeta gateway"}));
    }

    // A row first built for a search result, and kept for the same environment's top-level row once the
    // search is cleared, still starts a drag of that environment.
    void rowKeptFromASearchStartsADrag() {
        store()->add(environment(QStringLiteral("alpha")));
        store()->add(environment(QStringLiteral("bravo")));
        for (int index = 0; index < 30; ++index)
            store()->add(environment(QStringLiteral("env %1").arg(index)));
        const QUuid bravo = idOf(QStringLiteral("bravo"));
        QTRY_VERIFY(rowOf(bravo));
        // Out of view, its row goes; the search builds it anew.
        QScrollBar *scroll = list()->rows()->verticalScrollBar();
        scroll->setValue(scroll->maximum());
        QTRY_VERIFY(!rowOf(bravo));
        search(QStringLiteral("bravo"));
        QTRY_VERIFY(rowOf(bravo));
        const QPointer<QWidget> fromSearch = rowOf(bravo)->parentWidget();
        search(QString());
        QTRY_VERIFY(rowOf(bravo));
        QWidget *row = rowOf(bravo)->parentWidget();
        QCOMPARE(row, fromSearch.data());
        QTRY_VERIFY(row->isVisible());

        const QPoint press = row->rect().center();
        const QPoint moved = press + QPoint(QApplication::startDragDistance() + 10, 0);
        QMouseEvent down(QEvent::MouseButtonPress, press, row->mapToGlobal(press), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(row, &down);
        QMouseEvent move(QEvent::MouseMove, moved, row->mapToGlobal(moved), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(row, &move);
        QTRY_VERIFY(m_content->draggedTopLevelItem());
        QCOMPARE(m_content->draggedTopLevelItem()->id, bravo);
    }
};

QTEST_MAIN(TestEnvironmentsListUpdates)
#include "tst_EnvironmentsListUpdates.moc"
