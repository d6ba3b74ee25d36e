/*
 * Drives the popover's environments list through its fixture: rows are built from an
 * EnvironmentStore, shown through ContentView and a LazyRowStack, and read back as names, kinds
 * and widgets. Coverage includes the empty state, popover height and scroll bar, dividers and
 * member indentation, and search. It also covers rebuilding after changes made on another screen
 * or under a search, the search bar's fade, row menu actions that size the popover before the
 * store changes, and drag reordering that moves rows live but saves only on drop. AnimationClock
 * steps animations by hand so fades and slides can be measured midway.
 */
#include "AnimationClock.h"
#include "EnvironmentsListFixture.h"
#include "RecordingLauncher.h"
#include "RowMenu.h"
#include "ScreenImage.h"
#include "ScreenInk.h"
#include "TerminalScripts.h"
#include "TestRecords.h"
#include "TestSandbox.h"

#include "App/AppDelegate.h"
#include "App/Popover.h"
#include "Models/UuidString.h"
#include "Platform/DesktopReduceMotion.h"
#include "Platform/KdeConfig.h"
#include "Services/EnvironmentStore.h"
#include "Services/ProcessManager.h"
#include "Services/TunnelManager.h"
#include "Views/ContentView.h"
#include "Views/EnvironmentRowView.h"
#include "Views/EnvironmentsListView.h"
#include "Views/FolderRowView.h"
#include "Views/Helpers/Capsule.h"
#include "Views/Helpers/ClippedOpacityEffect.h"
#include "Views/Helpers/Fade.h"
#include "Views/LazyRowStack.h"
#include "Views/ListContentView.h"
#include "Views/PopoverScreen.h"
#include "Views/ToolbarView.h"
#include "Views/TopLevelDropDelegate.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QCursor>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>

#include <algorithm>
#include <memory>
#include <optional>

class TestEnvironmentsList : public EnvironmentsListFixture {
    Q_OBJECT

private Q_SLOTS:
    // A folder alone counts as content: it hides the empty state and shows with a zero count,
    // while the search bar stays hidden.
    void emptyStoreShowsOnlyTheEmptyState() {
        QVERIFY(list()->findChild<QWidget *>(QStringLiteral("emptyState"))->isVisible());
        QVERIFY(!list()->findChild<QWidget *>(QStringLiteral("searchBar"))->isVisible());
        store()->addFolder(folder(QStringLiteral("Empty")));
        QVERIFY(!list()->findChild<QWidget *>(QStringLiteral("emptyState"))->isVisible());
        QCOMPARE(rowNames(), QStringList{QStringLiteral("Empty")});
        QCOMPARE(rowWidget(QStringLiteral("Empty"))->findChild<QLabel *>(QStringLiteral("countText"))->text(),
                 QStringLiteral("0 envs"));
    }

    // The expected height is min(count, 12) x 49, plus 122 when the search bar shows (count over
    // 3) or 81 when it does not, plus 10. So 3 rows give 238, 4 give 328, and 12 and 14 both give
    // 720. At 14, two rows are out of view, and only then is the bar shown.
    void scrollBarShowsOnlyWhenARowIsHidden_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("barShown");
        QTest::newRow("three rows") << 3 << false;
        QTest::newRow("four rows with the search bar") << 4 << false;
        QTest::newRow("twelve rows") << 12 << false;
        QTest::newRow("fourteen rows, two past the popover") << 14 << true;
    }

    void scrollBarShowsOnlyWhenARowIsHidden() {
        QFETCH(int, count);
        QFETCH(bool, barShown);
        for (int index = 0; index < count; ++index)
            store()->add(environment(QString::number(index)));
        auto *rows = list()->findChild<LazyRowStack *>(QStringLiteral("environmentRows"));
        // Polled because the popover takes its height a turn after the list; the extra
        // processEvents lets the scroll bar catch up.
        QTRY_COMPARE(popoverHeight(), qreal(std::min(count, 12) * 49 + (count > 3 ? 122 : 81) + 10));
        QCoreApplication::processEvents();
        QCOMPARE(rows->verticalScrollBar()->isVisibleTo(rows), barShown);
    }

    void rowsAndDividersOfTheTopLevel_data() {
        QTest::addColumn<bool>("expandLast");
        QTest::addColumn<bool>("expandMiddle");
        QTest::addColumn<QList<Kind>>("expected");
        using K = Kind;
        const K env = K::Environment, dir = K::Folder, div = K::Divider;
        // Order: a, Tools (x, y), b, Apps (p, q).
        QTest::newRow("collapsed") << false << false << QList<K>{env, div, dir, div, env, div, dir};
        // Expanding Apps puts p directly under the folder row with no divider between them, and
        // one divider between p and q.
        QTest::newRow("expanded last folder: no divider after its row")
            << true << false << QList<K>{env, div, dir, div, env, div, dir, env, div, env};
        // Expanding Tools puts a divider after the folder row and between x, y and b.
        QTest::newRow("expanded middle folder: dividers around its members")
            << false << true << QList<K>{env, div, dir, div, env, div, env, div, env, div, dir};
    }

    void rowsAndDividersOfTheTopLevel() {
        QFETCH(bool, expandLast);
        QFETCH(bool, expandMiddle);
        QFETCH(QList<Kind>, expected);
        const EnvironmentFolder tools = folder(QStringLiteral("Tools"));
        const EnvironmentFolder apps = folder(QStringLiteral("Apps"));
        store()->add(environment(QStringLiteral("a")));
        store()->addFolder(tools);
        store()->add(environment(QStringLiteral("x"), tools.id));
        store()->add(environment(QStringLiteral("y"), tools.id));
        store()->add(environment(QStringLiteral("b")));
        store()->addFolder(apps);
        store()->add(environment(QStringLiteral("p"), apps.id));
        store()->add(environment(QStringLiteral("q"), apps.id));
        if (expandLast)
            m_content->toggleExpand(apps.id);
        if (expandMiddle)
            m_content->toggleExpand(tools.id);
        QCoreApplication::processEvents();
        QCOMPARE(kinds(), expected);

        // Members are compact and indented by 20, their dividers by 14 + 20; others are inset by 14.
        const auto &entries = list()->entries();
        // Walks entries and laid-out items by the same index, so the two lists must line up one to
        // one.
        const auto &items = list()->rows()->items();
        for (qsizetype index = 0; index < entries.size(); ++index) {
            const auto &entry = entries.at(index);
            // A member is an environment with a folder id; it must be compact and carry no
            // topLevel entry, the reverse of a top-level environment.
            const bool member =
                entry.kind == Kind::Environment && list()->model().environment(entry).folderId.has_value();
            if (entry.kind == Kind::Environment) {
                QCOMPARE(entry.compact, member);
                QCOMPARE(entry.topLevel.has_value(), !member);
                QCOMPARE(items.at(index).leading, member ? 20 : 0);
                QCOMPARE(items.at(index).height, 48);
            } else if (entry.kind == Kind::Divider) {
                QCOMPARE(items.at(index).height, 1);
                QCOMPARE(items.at(index).trailing, 14);
                QVERIFY(items.at(index).leading == 14 || items.at(index).leading == 34);
            }
        }
        // A compact member row drops the name label but still shows the command environment() gave
        // p; the expanded folder's chevron reads chevron.up.
        if (expandLast) {
            EnvironmentRowView *member = environmentRow(QStringLiteral("p"));
            QVERIFY(member);
            QVERIFY(!member->findChild<QWidget *>(QStringLiteral("nameText")));
            QCOMPARE(member->findChild<QLabel *>(QStringLiteral("commandText"))->text(),
                     QStringLiteral("npm run dev"));
            QCOMPARE(rowWidget(QStringLiteral("Apps"))
                         ->findChild<QLabel *>(QStringLiteral("chevron"))
                         ->property("symbol"),
                     QStringLiteral("chevron.up"));
        }
    }

    void staleOrderEntriesShowNothing() {
        addTopLevel({QStringLiteral("a"), QStringLiteral("b")});
        EnvironmentFolder gone = folder(QStringLiteral("Gone"));
        store()->addFolder(gone);
        store()->updateFolder(gone);
        // A top-level entry whose record is missing is skipped, with its divider.
        QList<TopLevelItem> order = store()->topLevelOrder();
        QCOMPARE(order.size(), 3);
        QCOMPARE(rowNames(), (QStringList{"a", "b", "Gone"}));
        QCOMPARE(kinds(), (QList<Kind>{Kind::Environment, Kind::Divider, Kind::Environment, Kind::Divider,
                                       Kind::Folder}));
    }

    void searchMatches_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");
        // API matches without regard to case: api-server by name, worker by its command
        // Api-worker, and site by its working directory. The folder Backend API itself is never a
        // result, though its member is.
        QTest::newRow("capitals find name, command and folder")
            << "API" << QStringList{"api-server", "worker", "site"};
        QTest::newRow("accents ignored both ways") << "cafe" << QStringList{"Café"};
        QTest::newRow("accented search") << "CAFÉ" << QStringList{"Café"};
        QTest::newRow("folder names are not searched") << "backend" << QStringList{};
        // Two blanks are searched as typed, matching only Café, whose command holds two spaces in
        // a row.
        QTest::newRow("blanks filter") << "  " << QStringList{"Café"};
        QTest::newRow("no match") << "zzz" << QStringList{};
    }

    void searchMatches() {
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        const EnvironmentFolder backend = folder(QStringLiteral("Backend API"));
        store()->addFolder(backend);
        store()->add(environment(QStringLiteral("api-server"), backend.id, QStringLiteral("go run .")));
        store()->add(
            environment(QStringLiteral("worker"), std::nullopt, QStringLiteral("npm run Api-worker")));
        DevEnvironment site =
            environment(QStringLiteral("site"), std::nullopt, QStringLiteral("hugo server"));
        site.workingDirectory = QStringLiteral("/home/me/apis/site");
        store()->add(site);
        store()->add(environment(QStringLiteral("Café"), std::nullopt, QStringLiteral("open  la carte")));

        auto *field = list()->findChild<QLineEdit *>(QStringLiteral("searchField"));
        QVERIFY(field->isVisible());
        field->setText(search);
        QCOMPARE(m_content->searchText(), search);
        QCOMPARE(rowNames(), expected);
        // Results form a flat list: no entry is compact or tied to a top-level item, not even
        // api-server, which is a folder member.
        for (const auto &entry : list()->entries())
            QVERIFY(!entry.topLevel && !entry.compact);
        // Clearing brings back the saved order.
        field->clear();
        // With the search cleared, Backend API is back as a collapsed folder that hides
        // api-server.
        QCOMPARE(rowNames(), (QStringList{"Backend API", "worker", "site", "Café"}));
    }

    // A list screen takes the entries built for the last one, and a cleared search the top level built
    // before it, only while they still stand: a change made while another screen or a search shows
    // reaches the list it comes back to, and the search's results while it shows.
    void listFollowsChangesMadeAway_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("onAnotherScreen");
        QTest::addColumn<QStringList>("matches");
        QTest::addColumn<QStringList>("expected");
        // Each case lists the matches for zeta after the change and the full list after. folder
        // delete appends Tools' members lint and test to the end, reorder moves worker (entry 1)
        // to the front, and folder opened shows lint and test under Tools.
        const QStringList zeta{"zeta api"};
        const struct {
            const char *change;
            QStringList matches, expected;
        } cases[] = {
            {"run", zeta, {"Tools", "worker", "web api", "zeta api", "mail"}},
            {"rename",
             {"zeta api", "Zeta gateway"},
             {"Tools", "worker", "web api", "zeta api", "Zeta gateway"}},
            {"delete", zeta, {"Tools", "web api", "zeta api", "mail"}},
            {"add", {"zeta api", "zeta new"}, {"Tools", "worker", "web api", "zeta api", "mail", "zeta new"}},
            {"reorder", zeta, {"worker", "Tools", "web api", "zeta api", "mail"}},
            {"folder delete", zeta, {"worker", "web api", "zeta api", "mail", "lint", "test"}},
            {"folder opened", zeta, {"Tools", "lint", "test", "worker", "web api", "zeta api", "mail"}},
        };
        // Every change gets two rows: one made while settings shows, whose list is checked on
        // return, and one made under the search zeta, whose results must change with it.
        for (const auto &row : cases) {
            QTest::newRow(qPrintable(QStringLiteral("%1 on another screen").arg(row.change)))
                << row.change << true << QStringList() << row.expected;
            QTest::newRow(qPrintable(QStringLiteral("%1 while searching").arg(row.change)))
                << row.change << false << row.matches << row.expected;
        }
    }

    void listFollowsChangesMadeAway() {
        QFETCH(QString, change);
        QFETCH(bool, onAnotherScreen);
        QFETCH(QStringList, matches);
        QFETCH(QStringList, expected);
        const EnvironmentFolder tools = folder(QStringLiteral("Tools"));
        store()->addFolder(tools);
        for (const char *name : {"lint", "test"})
            store()->add(environment(QString::fromLatin1(name), tools.id));
        addTopLevel({"worker", "web api", "zeta api", "mail"});
        QTRY_COMPARE(rowNames(), (QStringList{"Tools", "worker", "web api", "zeta api", "mail"}));
        const auto search = [this](const QString &text) {
            list()->findChild<QLineEdit *>(QStringLiteral("searchField"))->setText(text);
            QCOMPARE(m_content->searchText(), text);
        };
        if (onAnotherScreen) {
            // Navigating to settings destroys the list widget, so the change below is made with no
            // list to receive it.
            m_content->navigate(PopoverScreen::settings(), true);
            QTRY_VERIFY(!list());
        } else {
            search(QStringLiteral("zeta"));
            QTRY_COMPARE(rowNames(), QStringList{"zeta api"});
        }

        if (change == QLatin1String("run")) {
            store()->setRunning(environmentNamed(QStringLiteral("worker")).id, m_process->pid());
        } else if (change == QLatin1String("rename")) {
            DevEnvironment mail = environmentNamed(QStringLiteral("mail"));
            mail.name = QStringLiteral("Zeta gateway");
            store()->update(mail);
        } else if (change == QLatin1String("delete")) {
            store()->deleteEnvironment(environmentNamed(QStringLiteral("worker")));
        } else if (change == QLatin1String("add")) {
            store()->add(environment(QStringLiteral("zeta new")));
        } else if (change == QLatin1String("reorder")) {
            store()->moveTopLevelItem(1, 0);
        } else if (change == QLatin1String("folder delete")) {
            store()->deleteFolder(tools);
        } else {
            m_content->toggleExpand(tools.id);
        }
        // Lets queued work run before the list is looked at again.
        QCoreApplication::processEvents();

        if (onAnotherScreen) {
            m_content->navigateBack();
            QTRY_VERIFY(list());
        } else {
            QStringList names = rowNames();
            names.sort();
            matches.sort();
            // Both sides are sorted because only which rows match is checked here, not their
            // order.
            QCOMPARE(names, matches);
            search(QString());
        }
        QTRY_COMPARE(rowNames(), expected);
        // Every row in view shows the record as the store has it.
        QTRY_VERIFY(!list()->rows()->builtWidgets().isEmpty());
        for (QWidget *widget : list()->rows()->builtWidgets()) {
            if (const auto *row = widget->findChild<EnvironmentRowView *>())
                QCOMPARE(row->environment(), *store()->environment(row->environment().id));
        }
    }

    void searchBarFromFourEnvironments() {
        auto *searchBar = list()->findChild<QWidget *>(QStringLiteral("searchBar"));
        addTopLevel({"a", "b", "c"});
        QVERIFY(!searchBar->isVisible());
        store()->add(environment(QStringLiteral("d")));
        QVERIFY(searchBar->isVisible());
        // The text /srv/d matches d alone.
        list()->findChild<QLineEdit *>(QStringLiteral("searchField"))->setText(QStringLiteral("/srv/d"));
        QCOMPARE(rowNames(), QStringList{"d"});
        // Down to 3: the bar goes, the search stays in effect.
        list()->deleteEnvironment(store()->environments().first());
        QVERIFY(!searchBar->isVisible());
        QCOMPARE(rowNames(), QStringList{"d"});
    }

    // The bar fades in at the fourth environment and out again at the third.
    void searchBarFadesInAndOut() {
        AnimationClock clock;
        QWidget *area = list()->findChild<QWidget *>(QStringLiteral("searchBar"))->parentWidget();
        addTopLevel({"a", "b", "c"});
        // Lets the first rows finish appearing so only the bar's fade is in play.
        clock.step(LazyRowStack::appearDuration);
        store()->add(environment(QStringLiteral("d")));
        QVERIFY(area->isVisible());
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(area->graphicsEffect());
        QVERIFY(effect);
        // The bar starts fully transparent and is past 0.5 halfway through its fade; at the end
        // the effect is removed rather than left at 1.
        QCOMPARE(effect->opacity(), 0.0);
        clock.step(Fade::defaultDuration / 2);
        QVERIFY2(effect->opacity() > 0.5 && effect->opacity() < 1,
                 qPrintable(QString::number(effect->opacity())));
        clock.step(Fade::defaultDuration / 2);
        QVERIFY(!area->graphicsEffect());

        const QRect place = area->geometry();
        // Removing the fourth environment hides the bar at once and puts a fadingPicture in its
        // exact place, which fades out in its stead.
        list()->deleteEnvironment(store()->environments().first());
        QVERIFY(!area->isVisible());
        auto *picture = area->parentWidget()->findChild<QWidget *>(QStringLiteral("fadingPicture"));
        QVERIFY(picture && picture->isVisible());
        QCOMPARE(picture->geometry(), place);
        // Sums the alpha of every pixel of the rendered picture, measuring how much of it still
        // shows.
        const auto coverage = [picture] {
            QImage image(picture->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            picture->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            qint64 sum = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    sum += qAlpha(image.pixel(x, y));
            return sum;
        };
        const qint64 shown = coverage();
        QVERIFY(shown > 0);
        clock.step(Fade::defaultDuration / 2);
        const qint64 half = coverage();
        // At the fade's midpoint less than half of the first coverage remains, and the picture is
        // deleted once the fade ends.
        QVERIFY2(half > 0 && half < shown / 2, qPrintable(QStringLiteral("%1 of %2").arg(half).arg(shown)));
        clock.step(Fade::defaultDuration / 2);
        QTRY_VERIFY(!area->parentWidget()->findChild<QWidget *>(QStringLiteral("fadingPicture")));
    }

    void menuActionsSizeThePopoverFirst_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("heightBefore");
        QTest::addColumn<int>("heightAtChange");
        QTest::addColumn<int>("heightAfter");
        QTest::addColumn<QStringList>("namesAfter");
        // Store: a, b, Tools (x, y, z) expanded, c: 4 top-level entries, 6 environments, 7 rows. The
        // pre-size counts the members of expanded folders as they are before the change, so a copy made
        // inside an expanded folder is only counted by the height asked for after the change.
        const int seven = 7 * 49 + 132;
        // Seven rows with the search bar give 7 x 49 + 132 = 475. Duplicating top-level a adds an
        // entry counted at once, so the height is already 524 when the store changes.
        QTest::newRow("duplicate top level")
            << "Duplicate"
            << "a" << seven << 8 * 49 + 132 << 8 * 49 + 132
            << QStringList{"a", "b", "Tools", "x", "y", "z", "c", "a (copy)"};
        // A copy of member y lands inside the expanded folder, so the height is still 475 at the
        // change and becomes 524 only afterwards.
        QTest::newRow("duplicate member") << "Duplicate"
                                          << "y" << seven << seven << 8 * 49 + 132
                                          << QStringList{"a", "b", "Tools", "x", "y", "z", "y (copy)", "c"};
        // Deleting an expanded folder: its members are counted both under it and as the 2 new top-level
        // entries until the store has changed.
        QTest::newRow("delete folder")
            << "Delete"
            << "Tools" << seven << 9 * 49 + 132 << 6 * 49 + 132 << QStringList{"a", "b", "c", "x", "y", "z"};
        // Deleting member x keeps 475 at the change, then shrinks to 426 for six rows.
        QTest::newRow("delete member")
            << "Delete"
            << "x" << seven << seven << 6 * 49 + 132 << QStringList{"a", "b", "Tools", "y", "z", "c"};
    }

    void menuActionsSizeThePopoverFirst() {
        QFETCH(QString, action);
        QFETCH(QString, row);
        QFETCH(int, heightBefore);
        QFETCH(int, heightAtChange);
        QFETCH(int, heightAfter);
        QFETCH(QStringList, namesAfter);
        const EnvironmentFolder tools = folder(QStringLiteral("Tools"));
        addTopLevel({"a", "b"});
        store()->addFolder(tools);
        for (const char *name : {"x", "y", "z"})
            store()->add(environment(QString::fromLatin1(name), tools.id));
        store()->add(environment(QStringLiteral("c")));
        m_content->toggleExpand(tools.id);
        QCoreApplication::processEvents();
        QCOMPARE(popoverHeight(), qreal(heightBefore));
        // What is duplicated runs: the copy never takes over its process.
        if (action == "Duplicate") {
            // A held process gives the original a real pid, so the checks below can show that the
            // copy comes out stopped while the original keeps running.
            m_process = std::make_unique<HeldProcess>();
            store()->setRunning(environmentNamed(row).id, m_process->pid());
        }

        // The height the popover has when the store announces the change.
        std::optional<qreal> seenAtChange;
        // Keeps only the first height seen from either change signal, which is the height at the
        // moment the store changes.
        const auto record = [&] {
            if (!seenAtChange)
                seenAtChange = popoverHeight();
        };
        QObject watching;
        connect(store(), &EnvironmentStore::environmentsChanged, &watching, record);
        connect(store(), &EnvironmentStore::foldersChanged, &watching, record);

        QWidget *target = rowWidget(row);
        QVERIFY(target);
        QWidget *hoverRow = target->findChild<HoverRow *>();
        // Opens the menu on the row's HoverRow when it has one; the folder row offers no
        // Duplicate.
        QCOMPARE(RowMenu::open(hoverRow ? hoverRow : target),
                 row == "Tools" ? QStringList({"Edit", "-", "Delete"})
                                : QStringList({"Edit", "Duplicate", "-", "Delete"}));
        QVERIFY(RowMenu::choose(action));
        QCOMPARE(rowNames(), namesAfter);
        // A growing popover is resized before the change; a shrinking one follows on the next turn.
        QCOMPARE(seenAtChange, std::optional<qreal>(heightAtChange));
        QTRY_COMPARE(popoverHeight(), qreal(heightAfter));
        if (action == "Duplicate") {
            const DevEnvironment copy = store()->environments().last();
            QCOMPARE(copy.name, row + " (copy)");
            QCOMPARE(copy.status, RunStatus::Stopped);
            QVERIFY(!copy.pid);
            // Only the copy of member y keeps a folder id.
            QCOMPARE(copy.folderId.has_value(), row == "y");
            const DevEnvironment original = environmentNamed(row);
            QCOMPARE(original.status, RunStatus::Running);
            QCOMPARE(original.pid, std::optional<qint32>(m_process->pid()));
        }
    }

    void deleteFolderAddsItsMembersToTheTopLevel() {
        const EnvironmentFolder tools = folder(QStringLiteral("Tools"));
        addTopLevel({"a"});
        store()->addFolder(tools);
        for (const char *name : {"x", "y", "z"})
            store()->add(environment(QString::fromLatin1(name), tools.id));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents(); // the popover takes the height a turn after the root view
        QCOMPARE(popoverHeight(), 230.0);  // 2 x 49 + 122 + 10
        std::optional<qreal> heightAtChange;
        QObject watching;
        connect(store(), &EnvironmentStore::environmentsChanged, &watching, [&] {
            if (!heightAtChange)
                heightAtChange = popoverHeight();
        });
        // Deleted through the list so the popover can be sized before the store announces the
        // change.
        list()->deleteFolder(tools);
        // +2 top-level entries: 4 x 49 + 122 + 10, asked for before the store changed.
        QCOMPARE(heightAtChange, std::optional<qreal>(328.0));
        QCOMPARE(rowNames(), (QStringList{"a", "x", "y", "z"}));
    }

    void liveMoveAndSaveOnDrop_data() {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QStringList>("over");
        QTest::addColumn<QStringList>("orderAfterMoves");
        // Each row gives the dragged name, the rows it passes over in turn, and the live order
        // afterwards. In A over C then D, the pass back over A itself moves nothing, so BCAD
        // becomes BCDA.
        QTest::newRow("A over C") << "A" << QStringList{"C"} << QStringList{"B", "C", "A", "D"};
        QTest::newRow("A over C then D")
            << "A" << QStringList{"C", "A", "D"} << QStringList{"B", "C", "D", "A"};
        QTest::newRow("D over B") << "D" << QStringList{"B"} << QStringList{"A", "D", "B", "C"};
        QTest::newRow("over itself") << "B" << QStringList{"B"} << QStringList{"A", "B", "C", "D"};
        // m is a member of the expanded folder F: hovering over it moves nothing, and dropping on
        // it is refused.
        QTest::newRow("over a member") << "A" << QStringList{"m"} << QStringList{"A", "B", "C", "D", "F"};
        QTest::newRow("folder with its members")
            << "F" << QStringList{"A"} << QStringList{"F", "A", "B", "C", "D"};
    }

    void liveMoveAndSaveOnDrop() {
        QFETCH(QString, dragged);
        QFETCH(QStringList, over);
        QFETCH(QStringList, orderAfterMoves);
        AnimationClock clock;
        addTopLevel({"A", "B", "C", "D"});
        const bool withFolder = orderAfterMoves.contains("F");
        if (withFolder) {
            const EnvironmentFolder f = folder(QStringLiteral("F"));
            store()->addFolder(f);
            store()->add(environment(QStringLiteral("m"), f.id));
            m_content->toggleExpand(f.id);
        }
        // Lets the rows finish appearing so the pointer lands on settled rows.
        clock.step(LazyRowStack::appearDuration); // rows in their places
        const QStringList saved = savedOrderNames();
        QCOMPARE(saved, orderNames());

        setDragged(dragged);
        QVERIFY(m_content->draggedTopLevelItem());
        QSignalSpy orderChanges(store(), &EnvironmentStore::topLevelOrderChanged);
        // The pointer rests on each row until the rows it passed have slid to their places.
        for (const QString &row : over) {
            sendDrag(row == over.first() ? QEvent::DragEnter : QEvent::DragMove, row);
            clock.step(LazyRowStack::appearDuration);
        }
        QCOMPARE(orderNames(), orderAfterMoves);
        QCOMPARE(savedOrderNames(), saved); // nothing written while dragging
        // Each hover over another top-level row emits one live order change: over.size less the
        // hovers over the dragged row or m. For example, C, A, D gives 3 - 1 = 2.
        QCOMPARE(orderChanges.size(), int(over.size() - over.count(dragged) - over.count("m")));

        // The drop lands on the row under the pointer: the dragged row itself after a move.
        const bool accepted = sendDrag(QEvent::Drop, over.last() == "m" ? "m" : dragged);
        // A drop on m is refused, so nothing is saved and the drag stays set; an accepted drop
        // writes the live order and ends the drag.
        QCOMPARE(accepted, over.last() != "m");
        if (accepted) {
            QCOMPARE(savedOrderNames(), orderAfterMoves);
            QVERIFY(!m_content->draggedTopLevelItem());
        } else {
            QCOMPARE(savedOrderNames(), saved);
            QVERIFY(m_content->draggedTopLevelItem());
        }
    }

    // A is dragged and then deleted, and folders.json is removed, so any saved order read
    // afterwards can only come from the drop.
    void aDraggedEntryDeletedMeanwhileIsNotMovedButTheDropSaves() {
        addTopLevel({"A", "B", "C"});
        setDragged(QStringLiteral("A"));
        store()->deleteEnvironment(store()->environments().first());
        const QString path = QFileInfo(store()->storageURL()).dir().filePath(QStringLiteral("folders.json"));
        QFile::remove(path);
        // After the deletion the order is B, C, so this is C's delegate. It validates and enters
        // without moving anything since A is gone, yet performDrop still saves B, C and clears the
        // drag.
        TopLevelDropDelegate delegate = list()->dropDelegate(store()->topLevelOrder().at(1));
        QVERIFY(delegate.validateDrop());
        delegate.dropEntered();
        QCOMPARE(orderNames(), (QStringList{"B", "C"}));
        QVERIFY(delegate.performDrop());
        QCOMPARE(savedOrderNames(), (QStringList{"B", "C"}));
        QVERIFY(!m_content->draggedTopLevelItem());
    }

    void noReorderingWhileSearching() {
        addTopLevel({"A", "B", "C", "D"});
        list()->findChild<QLineEdit *>(QStringLiteral("searchField"))->setText(QStringLiteral(" "));
        list()->findChild<QLineEdit *>(QStringLiteral("searchField"))->setText(QString());
        setDragged(QStringLiteral("A"));
        // Every row matches run, so the list looks unchanged, yet a drag entering C moves nothing
        // and its drop is refused.
        list()->findChild<QLineEdit *>(QStringLiteral("searchField"))->setText(QStringLiteral("run"));
        QCOMPARE(rowNames(), (QStringList{"A", "B", "C", "D"}));
        sendDrag(QEvent::DragEnter, QStringLiteral("C"));
        QVERIFY(!sendDrag(QEvent::Drop, QStringLiteral("C")));
        QCOMPARE(orderNames(), (QStringList{"A", "B", "C", "D"}));

        // The delegate refuses too: it fails validation, answers IgnoreAction on update and
        // performs no drop, and the dragged item stays set.
        TopLevelDropDelegate delegate = list()->dropDelegate(store()->topLevelOrder().at(2));
        QVERIFY(!delegate.validateDrop());
        QCOMPARE(delegate.dropUpdated(), Qt::IgnoreAction);
        QVERIFY(!delegate.performDrop());
        QVERIFY(m_content->draggedTopLevelItem());
    }
};

TOLVIN_TEST_MAIN(TestEnvironmentsList)
#include "tst_EnvironmentsList.moc"
