#include "AnimationClock.h"
#include "AppFixture.h"
#include "FakeTunnelClients.h"
#include "HeldProcess.h"
#include "RecordingLauncher.h"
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
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>

#include <algorithm>
#include <memory>
#include <optional>

using Kind = EnvironmentsListView::Entry::Kind;

namespace {

const QString tunnelUrl = QStringLiteral("https://quick-brown-fox.trycloudflare.com");

using TestRecords::environment;
using TestRecords::folder;

// The desktop asks for less motion the way KDE does (kdeglobals in the user's settings) for the life of
// the object.
class LessMotion {
public:
    LessMotion()
        : m_path(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                     .filePath(QStringLiteral("kdeglobals"))) {
        TestSandbox::writeFile(m_path,
                               "[General]\nAnimationDurationFactor=1\n[KDE]\nAnimationDurationFactor=0\n");
    }
    ~LessMotion() {
        QFile::remove(m_path);
        if (!QTest::qWaitFor([] { return !DesktopReduceMotion::shared().isOn(); }))
            qFatal("the setting stays on");
    }
    LessMotion(const LessMotion &) = delete;
    LessMotion &operator=(const LessMotion &) = delete;

    // Waits until the application has read it.
    static bool isRead() {
        return QTest::qWaitFor([] { return DesktopReduceMotion::shared().isOn(); });
    }

private:
    QString m_path;
};

} // namespace

class TestEnvironmentsList : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> m_app;
    // The live process of a record a case shows as running; it outlives the application, which ends it.
    std::unique_ptr<HeldProcess> m_process = std::make_unique<HeldProcess>();
    ContentView *m_content = nullptr;

    EnvironmentStore *store() const { return m_app->store(); }
    qreal popoverHeight() const { return m_app->popover()->contentSize().height(); }

    EnvironmentsListView *list() const {
        return m_content->screenWidget()->findChild<EnvironmentsListView *>(
            QStringLiteral("environmentsList"));
    }

    QList<Kind> kinds() const {
        QList<Kind> result;
        for (const auto &entry : list()->entries())
            result.append(entry.kind);
        return result;
    }

    // The names (or folder names) of the rows, without the dividers.
    QStringList rowNames() const {
        QStringList names;
        for (const auto &entry : list()->entries()) {
            if (entry.kind == Kind::Environment)
                names.append(list()->model().environment(entry).name);
            else if (entry.kind == Kind::Folder)
                names.append(list()->model().folderState(entry).folder.name);
        }
        return names;
    }

    int entryIndex(const QString &name) const {
        const auto &entries = list()->entries();
        for (qsizetype index = 0; index < entries.size(); ++index) {
            const auto &entry = entries.at(index);
            if ((entry.kind == Kind::Environment && list()->model().environment(entry).name == name) ||
                (entry.kind == Kind::Folder && list()->model().folderState(entry).folder.name == name))
                return int(index);
        }
        return -1;
    }

    QWidget *rowWidget(const QString &name) const { return list()->rows()->widgetAt(entryIndex(name)); }

    EnvironmentRowView *environmentRow(const QString &name) const {
        QWidget *row = rowWidget(name);
        return row ? row->findChild<EnvironmentRowView *>() : nullptr;
    }

    QStringList orderNames() const { return m_app->topLevelNames(); }
    DevEnvironment environmentNamed(const QString &name) const {
        for (const DevEnvironment &record : store()->environments()) {
            if (record.name == name)
                return record;
        }
        return {};
    }
    QStringList savedOrderNames() const { return m_app->savedTopLevelNames(); }

    void addTopLevel(const QStringList &names) {
        for (const QString &name : names)
            store()->add(environment(name));
    }

    // Sends a drag event of a text payload to the list at the centre of the named row.
    bool sendDrag(QEvent::Type type, const QString &overRow) {
        QWidget *row = rowWidget(overRow);
        if (!row)
            return false;
        QWidget *viewport = list()->rows()->viewport();
        const QPoint position = row->geometry().center();
        QMimeData mime;
        mime.setText(QStringLiteral("payload"));
        if (type == QEvent::Drop) {
            QDropEvent event(position, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &event);
            return event.isAccepted();
        }
        if (type == QEvent::DragEnter) {
            QDragEnterEvent event(position, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &event);
            return event.isAccepted();
        }
        QDragMoveEvent event(position, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
        return event.isAccepted();
    }

    void setDragged(const QString &name) {
        for (const TopLevelItem &item : store()->topLevelOrder()) {
            if (orderNames().at(store()->topLevelOrder().indexOf(item)) == name)
                m_content->draggedTopLevelItem() = item;
        }
    }

    // The row's button of that name; a bar replaced by a newer one is hidden until it is deleted.
    static QAbstractButton *button(QWidget *row, const QString &name) {
        for (auto *candidate : row->findChildren<QAbstractButton *>(name)) {
            if (candidate->isVisibleTo(row))
                return candidate;
        }
        return nullptr;
    }

    void hover(HoverRow *row) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), row->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(row, &enter);
    }

    void unhover(HoverRow *row) {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(row, &leave);
    }

    void render(const QString &name) {
        QCoreApplication::processEvents();
        QVERIFY(ScreenImage::save(m_app->popover()->grab().toImage(), QStringLiteral("list-") + name));
    }

    // A fake tunnel client that only the login shell finds, printing a quick-tunnel address.
    void installFakeTunnelClient() {
        FakeTunnelClients().write(QStringLiteral("cloudflared"),
                                  "echo \"INF |  " + tunnelUrl + "  |\" >&2\nexec sleep 60");
    }

private Q_SLOTS:
    void init() {
        m_app = std::make_unique<AppFixture>();
        m_app->start();
        m_content = m_app->content();
        QVERIFY(m_content);
        QVERIFY(list());
    }

    void cleanup() {
        m_content = nullptr;
        m_app.reset();
        m_process = std::make_unique<HeldProcess>();
    }

    void emptyStoreShowsOnlyTheEmptyState() {
        QVERIFY(list()->findChild<QWidget *>(QStringLiteral("emptyState"))->isVisible());
        QVERIFY(!list()->findChild<QWidget *>(QStringLiteral("searchBar"))->isVisible());
        store()->addFolder(folder(QStringLiteral("Empty")));
        QVERIFY(!list()->findChild<QWidget *>(QStringLiteral("emptyState"))->isVisible());
        QCOMPARE(rowNames(), QStringList{QStringLiteral("Empty")});
        QCOMPARE(rowWidget(QStringLiteral("Empty"))->findChild<QLabel *>(QStringLiteral("countText"))->text(),
                 QStringLiteral("0 envs"));
    }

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
        QTest::newRow("expanded last folder: no divider after its row")
            << true << false << QList<K>{env, div, dir, div, env, div, dir, env, div, env};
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
        const auto &items = list()->rows()->items();
        for (qsizetype index = 0; index < entries.size(); ++index) {
            const auto &entry = entries.at(index);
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
        QTest::newRow("capitals find name, command and folder")
            << "API" << QStringList{"api-server", "worker", "site"};
        QTest::newRow("accents ignored both ways") << "cafe" << QStringList{"Café"};
        QTest::newRow("accented search") << "CAFÉ" << QStringList{"Café"};
        QTest::newRow("folder names are not searched") << "backend" << QStringList{};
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
        for (const auto &entry : list()->entries())
            QVERIFY(!entry.topLevel && !entry.compact);
        // Clearing brings back the saved order.
        field->clear();
        QCOMPARE(rowNames(), (QStringList{"Backend API", "worker", "site", "Café"}));
    }

    void searchBarFromFourEnvironments() {
        auto *searchBar = list()->findChild<QWidget *>(QStringLiteral("searchBar"));
        addTopLevel({"a", "b", "c"});
        QVERIFY(!searchBar->isVisible());
        store()->add(environment(QStringLiteral("d")));
        QVERIFY(searchBar->isVisible());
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
        clock.step(LazyRowStack::appearDuration);
        store()->add(environment(QStringLiteral("d")));
        QVERIFY(area->isVisible());
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(area->graphicsEffect());
        QVERIFY(effect);
        QCOMPARE(effect->opacity(), 0.0);
        clock.step(Fade::defaultDuration / 2);
        QVERIFY2(effect->opacity() > 0.5 && effect->opacity() < 1,
                 qPrintable(QString::number(effect->opacity())));
        clock.step(Fade::defaultDuration / 2);
        QVERIFY(!area->graphicsEffect());

        const QRect place = area->geometry();
        list()->deleteEnvironment(store()->environments().first());
        QVERIFY(!area->isVisible());
        auto *picture = area->parentWidget()->findChild<QWidget *>(QStringLiteral("fadingPicture"));
        QVERIFY(picture && picture->isVisible());
        QCOMPARE(picture->geometry(), place);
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
        QTest::newRow("duplicate top level")
            << "Duplicate"
            << "a" << seven << 8 * 49 + 132 << 8 * 49 + 132
            << QStringList{"a", "b", "Tools", "x", "y", "z", "c", "a (copy)"};
        QTest::newRow("duplicate member") << "Duplicate"
                                          << "y" << seven << seven << 8 * 49 + 132
                                          << QStringList{"a", "b", "Tools", "x", "y", "z", "y (copy)", "c"};
        // Deleting an expanded folder: its members are counted both under it and as the 2 new top-level
        // entries until the store has changed.
        QTest::newRow("delete folder")
            << "Delete"
            << "Tools" << seven << 9 * 49 + 132 << 6 * 49 + 132 << QStringList{"a", "b", "c", "x", "y", "z"};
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
            m_process = std::make_unique<HeldProcess>();
            store()->setRunning(environmentNamed(row).id, m_process->pid());
        }

        // The height the popover has when the store announces the change.
        std::optional<qreal> seenAtChange;
        const auto record = [&] {
            if (!seenAtChange)
                seenAtChange = popoverHeight();
        };
        QObject watching;
        connect(store(), &EnvironmentStore::environmentsChanged, &watching, record);
        connect(store(), &EnvironmentStore::foldersChanged, &watching, record);

        QWidget *target = rowWidget(row);
        QVERIFY(target);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), QPoint(10, 10));
        QCoreApplication::sendEvent(
            target->findChild<HoverRow *>() ? target->findChild<HoverRow *>() : target, &event);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QStringList titles;
        QAction *chosen = nullptr;
        for (QAction *item : menu->actions()) {
            titles.append(item->isSeparator() ? QStringLiteral("-") : item->text());
            if (item->text() == action)
                chosen = item;
        }
        QCOMPARE(titles, row == "Tools" ? QStringList({"Edit", "-", "Delete"})
                                        : QStringList({"Edit", "Duplicate", "-", "Delete"}));
        chosen->trigger();
        menu->close();
        QCOMPARE(rowNames(), namesAfter);
        // A growing popover is resized before the change; a shrinking one follows on the next turn.
        QCOMPARE(seenAtChange, std::optional<qreal>(heightAtChange));
        QTRY_COMPARE(popoverHeight(), qreal(heightAfter));
        if (action == "Duplicate") {
            const DevEnvironment copy = store()->environments().last();
            QCOMPARE(copy.name, row + " (copy)");
            QCOMPARE(copy.status, RunStatus::Stopped);
            QVERIFY(!copy.pid);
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
        list()->deleteFolder(tools);
        // +2 top-level entries: 4 x 49 + 122 + 10, asked for before the store changed.
        QCOMPARE(heightAtChange, std::optional<qreal>(328.0));
        QCOMPARE(rowNames(), (QStringList{"a", "x", "y", "z"}));
    }

    void liveMoveAndSaveOnDrop_data() {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QStringList>("over");
        QTest::addColumn<QStringList>("orderAfterMoves");
        QTest::newRow("A over C") << "A" << QStringList{"C"} << QStringList{"B", "C", "A", "D"};
        QTest::newRow("A over C then D")
            << "A" << QStringList{"C", "A", "D"} << QStringList{"B", "C", "D", "A"};
        QTest::newRow("D over B") << "D" << QStringList{"B"} << QStringList{"A", "D", "B", "C"};
        QTest::newRow("over itself") << "B" << QStringList{"B"} << QStringList{"A", "B", "C", "D"};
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
        QCOMPARE(orderChanges.size(), int(over.size() - over.count(dragged) - over.count("m")));

        // The drop lands on the row under the pointer: the dragged row itself after a move.
        const bool accepted = sendDrag(QEvent::Drop, over.last() == "m" ? "m" : dragged);
        QCOMPARE(accepted, over.last() != "m");
        if (accepted) {
            QCOMPARE(savedOrderNames(), orderAfterMoves);
            QVERIFY(!m_content->draggedTopLevelItem());
        } else {
            QCOMPARE(savedOrderNames(), saved);
            QVERIFY(m_content->draggedTopLevelItem());
        }
    }

    void aDraggedEntryDeletedMeanwhileIsNotMovedButTheDropSaves() {
        addTopLevel({"A", "B", "C"});
        setDragged(QStringLiteral("A"));
        store()->deleteEnvironment(store()->environments().first());
        const QString path = QFileInfo(store()->storageURL()).dir().filePath(QStringLiteral("folders.json"));
        QFile::remove(path);
        TopLevelDropDelegate delegate = list()->dropDelegate(store()->topLevelOrder().at(1));
        QVERIFY(delegate.validateDrop());
        delegate.dropEntered();
        QCOMPARE(orderNames(), (QStringList{"B", "C"}));
        QVERIFY(delegate.performDrop());
        QCOMPARE(savedOrderNames(), (QStringList{"B", "C"}));
        QVERIFY(!m_content->draggedTopLevelItem());
    }

    void listChangesShowAtOnce_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("add") << QStringLiteral("add");
        QTest::newRow("duplicate") << QStringLiteral("duplicate");
        QTest::newRow("delete") << QStringLiteral("delete");
        QTest::newRow("search") << QStringLiteral("search");
    }

    // Only opening a folder and moving a row animate: any other change of the rows shows whole in the
    // first frame after it, every row in its final place and none empty, still coming or still going.
    void listChangesShowAtOnce() {
        QFETCH(QString, change);
        AnimationClock clock;
        addTopLevel({"Alpha", "Beta", "Gamma", "Delta"});
        clock.step(LazyRowStack::appearDuration);
        QTRY_VERIFY(rowWidget(QStringLiteral("Delta")));
        const QPointer<QWidget> beta = rowWidget(QStringLiteral("Beta"));
        if (change == QLatin1String("add"))
            store()->add(environment(QStringLiteral("Epsilon")));
        else if (change == QLatin1String("duplicate"))
            list()->duplicate(store()->environments().at(1));
        else if (change == QLatin1String("delete"))
            list()->deleteEnvironment(store()->environments().at(1));
        else
            list()->findChild<QLineEdit *>(QStringLiteral("searchField"))->setText(QStringLiteral("Gamma"));
        QCoreApplication::processEvents();
        const auto placesNow = [this] {
            QStringList places;
            const LazyRowStack *rows = list()->rows();
            for (QWidget *row : rows->builtWidgets()) {
                if (!row->isVisible())
                    continue;
                const auto *name = row->findChild<QLabel *>(QStringLiteral("nameText"));
                places.append(
                    QStringLiteral("%1@%2").arg(name ? name->text() : QStringLiteral("?")).arg(row->y()));
                if (row->graphicsEffect() || row->testAttribute(Qt::WA_TransparentForMouseEvents))
                    places.last() += QStringLiteral(" moving");
            }
            places.sort();
            return places;
        };
        // Every row of the list, whole in its place, as far as the view reaches.
        const auto finalPlaces = [this] {
            QStringList places;
            const LazyRowStack *rows = list()->rows();
            int top = LazyRowStack::verticalPadding;
            for (qsizetype index = 0; index < rows->items().size(); ++index) {
                const LazyRowStack::Item &item = rows->items().at(index);
                if (!item.divider && top < rows->viewport()->height())
                    places.append(QStringLiteral("%1@%2")
                                      .arg(list()->model().environment(list()->entries().at(index)).name)
                                      .arg(top));
                top += item.height;
            }
            places.sort();
            return places;
        };
        QCOMPARE(placesNow(), finalPlaces());
        if (change == QLatin1String("delete"))
            QVERIFY(!beta || !beta->isVisible());
        // Nothing moves afterwards, while the popover takes its new height.
        for (int at = 0; at < LazyRowStack::appearDuration; at += 50) {
            clock.step(50);
            QCOMPARE(placesNow(), finalPlaces());
        }
    }

    void rowsPassedSlideToTheirPlaces_data() {
        QTest::addColumn<bool>("reduceMotion");
        QTest::newRow("rows move") << false;
        QTest::newRow("less motion: rows fade") << true;
    }

    // The live move: the rows passed move to their places in one 0.2 s ease-in-out, each frame between the
    // list as it stood and the list as it ends; with less motion asked for they stay in their new places
    // and cross-fade from the old ones.
    void rowsPassedSlideToTheirPlaces() {
        QFETCH(bool, reduceMotion);
        AnimationClock clock;
        std::optional<LessMotion> lessMotion;
        if (reduceMotion) {
            lessMotion.emplace();
            QVERIFY(LessMotion::isRead());
        }
        addTopLevel({"A", "B", "C", "D"});
        clock.step(LazyRowStack::appearDuration);
        QWidget *viewport = list()->rows()->viewport();
        const QImage before = viewport->grab().toImage();
        QHash<QString, int> from;
        for (const QString &name :
             {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")})
            from.insert(name, rowWidget(name)->y());
        const QHash<QString, int> to{{QStringLiteral("B"), from.value(QStringLiteral("A"))},
                                     {QStringLiteral("C"), from.value(QStringLiteral("B"))},
                                     {QStringLiteral("A"), from.value(QStringLiteral("C"))},
                                     {QStringLiteral("D"), from.value(QStringLiteral("D"))}};
        setDragged(QStringLiteral("A"));
        QVERIFY(sendDrag(QEvent::DragEnter, QStringLiteral("C")));
        QCOMPARE(orderNames(), (QStringList{"B", "C", "A", "D"}));
        // The first frame is the list as it stood.
        QCOMPARE(viewport->grab().toImage(), before);
        const QEasingCurve easeInOut(QEasingCurve::InOutQuad);
        for (int at = 50; at < LazyRowStack::appearDuration; at += 50) {
            clock.step(50);
            render(QStringLiteral("reorder-%1-%2ms").arg(reduceMotion ? "fade" : "slide").arg(at));
            const qreal progress = easeInOut.valueForProgress(at / qreal(LazyRowStack::appearDuration));
            for (auto place = to.cbegin(); place != to.cend(); ++place) {
                const QWidget *row = rowWidget(place.key());
                QVERIFY(row && row->isVisible());
                const auto *effect = qobject_cast<const ClippedOpacityEffect *>(row->graphicsEffect());
                const bool moved = place.value() != from.value(place.key());
                const QString where =
                    QStringLiteral("%1 at %2 ms: y %3").arg(place.key()).arg(at).arg(row->y());
                if (reduceMotion) {
                    QVERIFY2(row->y() == place.value(), qPrintable(where));
                    QCOMPARE(effect != nullptr, moved);
                    if (moved)
                        QVERIFY2(std::abs(effect->opacity() - progress) < 0.01, qPrintable(where));
                } else {
                    const qreal expected =
                        from.value(place.key()) + (place.value() - from.value(place.key())) * progress;
                    QVERIFY2(std::abs(row->y() - expected) <= 1, qPrintable(where));
                    QVERIFY2(!effect, qPrintable(where)); // whole all the way
                }
            }
        }
        clock.step(50);
        for (auto place = to.cbegin(); place != to.cend(); ++place) {
            QCOMPARE(rowWidget(place.key())->y(), place.value());
            QVERIFY(!rowWidget(place.key())->graphicsEffect());
        }
        const QImage settled = viewport->grab().toImage();
        clock.step(LazyRowStack::appearDuration);
        QCOMPARE(viewport->grab().toImage(), settled);
        QVERIFY(settled != before);
    }

    void lessMotionLeavesTheDividersInPlace_data() {
        QTest::addColumn<QStringList>("draggedOver"); // pairs: the row dragged, the row it enters
        QTest::addColumn<QStringList>("order");
        QTest::newRow("down past two") << QStringList{"A", "C"} << QStringList{"B", "C", "A", "D"};
        QTest::newRow("the last up") << QStringList{"D", "B"} << QStringList{"A", "D", "B", "C"};
        QTest::newRow("on to the end") << QStringList{"A", "C", "A", "D"} << QStringList{"B", "C", "D", "A"};
    }

    // With less motion asked for, the rows cross-fade to their new places while every divider stands in
    // its new place from the first frame: none moves, none shows under the last row.
    void lessMotionLeavesTheDividersInPlace() {
        QFETCH(QStringList, draggedOver);
        QFETCH(QStringList, order);
        AnimationClock clock;
        const LessMotion lessMotion;
        QVERIFY(LessMotion::isRead());
        addTopLevel({"A", "B", "C", "D"});
        clock.step(LazyRowStack::appearDuration);
        QWidget *viewport = list()->rows()->viewport();
        // The lines drawn across the list over the backdrop: most of their width lit, as no row's content is.
        const auto dividers = [this, viewport] {
            const QImage image = ScreenInk::flattened(m_app->popover()->grab().toImage());
            const QRect area(viewport->mapTo(m_app->popover(), QPoint()), viewport->size());
            QList<int> lines;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                int lit = 0;
                for (int x = area.left() + 30; x < area.right() - 30; ++x)
                    lit += qGray(image.pixel(x, y)) >= 8 ? 1 : 0;
                if (lit >= (area.width() - 60) * 9 / 10)
                    lines.append(y - area.top());
            }
            return lines;
        };
        QList<QList<int>> frames;
        for (qsizetype pair = 0; pair + 1 < draggedOver.size(); pair += 2) {
            setDragged(draggedOver.at(pair));
            QVERIFY(sendDrag(QEvent::DragEnter, draggedOver.at(pair + 1)));
            frames.append(dividers());
            for (int at = 16; at <= LazyRowStack::appearDuration; at += 16) {
                clock.step(16);
                frames.append(dividers());
            }
        }
        QCOMPARE(orderNames(), order);
        clock.step(LazyRowStack::appearDuration);
        const QList<int> atRest = dividers();
        QCOMPARE(atRest.size(), 3);
        const auto listed = [](const QList<int> &lines) {
            QStringList texts;
            for (const int y : lines)
                texts.append(QString::number(y));
            return texts.join(',');
        };
        for (qsizetype frame = 0; frame < frames.size(); ++frame) {
            QVERIFY2(frames.at(frame) == atRest,
                     qPrintable(QStringLiteral("frame %1: dividers at %2, at rest %3")
                                    .arg(frame)
                                    .arg(listed(frames.at(frame)), listed(atRest))));
        }
    }

    // With less motion asked for, a folder's members still move in from their top edge.
    void membersMoveInWhateverTheSetting() {
        AnimationClock clock;
        const LessMotion lessMotion;
        QVERIFY(LessMotion::isRead());
        const EnvironmentFolder tools = folder(QStringLiteral("Tools"));
        store()->addFolder(tools);
        store()->add(environment(QStringLiteral("lint"), tools.id));
        addTopLevel({"Alpha"});
        clock.step(LazyRowStack::appearDuration);
        const QList<LazyRowStack::Item> &items = list()->rows()->items();
        for (qsizetype index = 0; index < items.size(); ++index)
            QVERIFY2(items.at(index).fadeOnly, qPrintable(QString::number(index)));
        m_content->toggleExpand(tools.id);
        clock.step(LazyRowStack::appearDuration / 2);
        QWidget *member = rowWidget(QStringLiteral("lint"));
        const QWidget *folderRow = rowWidget(QStringLiteral("Tools"));
        QVERIFY(member && member->graphicsEffect());
        // Half in: it hangs from the bottom of its half-open place, above the place's top.
        const int place = folderRow->geometry().bottom() + 2; // below the folder and its divider
        QVERIFY2(member->y() < place, qPrintable(QString::number(member->y())));
        clock.step(LazyRowStack::appearDuration / 2);
        QCOMPARE(member->y(), place);
    }

    void reduceMotionReadings_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("on"); // 1 on, 0 off, -1 says nothing
        QTest::newRow("portal: reduced") << "portal" << QVariant(1u) << 1;
        QTest::newRow("portal: no preference") << "portal" << QVariant(0u) << 0;
        QTest::newRow("portal: unknown value") << "portal" << QVariant(7u) << 0;
        QTest::newRow("portal: not a number") << "portal" << QVariant(QStringLiteral("on")) << -1;
        QTest::newRow("portal: wrapped") << "portal" << QVariant::fromValue(QDBusVariant(QVariant(1u))) << 1;
        QTest::newRow("GNOME: animations off") << "gnome" << QVariant(false) << 1;
        QTest::newRow("GNOME: animations on") << "gnome" << QVariant(true) << 0;
        QTest::newRow("GNOME: wrapped") << "gnome" << QVariant::fromValue(QDBusVariant(QVariant(false))) << 1;
        QTest::newRow("GNOME: not a boolean") << "gnome" << QVariant(0u) << -1;
        QTest::newRow("KDE: instant") << "kde" << QVariant("[KDE]\nAnimationDurationFactor=0\n") << 1;
        QTest::newRow("KDE: slow") << "kde" << QVariant("[KDE]\nAnimationDurationFactor=2\n") << 0;
        QTest::newRow("KDE: immutable, spaced")
            << "kde" << QVariant("[General]\nx=1\n\n[KDE]\nAnimationDurationFactor[$i] = 0.0\n") << 1;
        QTest::newRow("KDE: other group")
            << "kde" << QVariant("[KDE Action Restrictions]\nAnimationDurationFactor=0\n") << -1;
        QTest::newRow("KDE: not set") << "kde" << QVariant("[KDE]\nSingleClick=false\n") << -1;
        QTest::newRow("KDE: garbage") << "kde" << QVariant("[KDE]\nAnimationDurationFactor=fast\n") << -1;
    }

    void reduceMotionReadings() {
        QFETCH(QString, source);
        QFETCH(QVariant, value);
        QFETCH(int, on);
        // KDE's reading is of a kdeglobals file with that text.
        const auto kdeGlobals = [&] {
            const QString config = TestSandbox::makeFolder(QStringLiteral("config"));
            TestSandbox::writeFile(config + QStringLiteral("/kdeglobals"), value.toByteArray());
            return DesktopReduceMotion::fromKdeGlobals(KdeConfig(config, {}));
        };
        const std::optional<bool> read =
            source == QLatin1String("portal")  ? DesktopReduceMotion::fromReducedMotion(value)
            : source == QLatin1String("gnome") ? DesktopReduceMotion::fromEnableAnimations(value)
                                               : kdeGlobals();
        QCOMPARE(read.has_value(), on >= 0);
        if (read)
            QCOMPARE(*read, on == 1);
    }

    void hoverControlsFadeOutAsTheyFadeIn_data() {
        QTest::addColumn<bool>("folderRow");
        QTest::newRow("an environment row's actions") << false;
        QTest::newRow("a folder row's add button") << true;
    }

    // Leaving the row, its controls go at once (nothing left to click) while their picture fades out over
    // the same 0.15 s ease-out that brought them in.
    void hoverControlsFadeOutAsTheyFadeIn() {
        QFETCH(bool, folderRow);
        AnimationClock clock;
        const EnvironmentFolder tools = folder(QStringLiteral("Tools"));
        if (folderRow)
            store()->addFolder(tools);
        else
            addTopLevel({"A"});
        clock.step(LazyRowStack::appearDuration);
        auto *row =
            qobject_cast<HoverRow *>(folderRow ? rowWidget(QStringLiteral("Tools"))
                                               : static_cast<QWidget *>(environmentRow(QStringLiteral("A"))));
        QVERIFY(row);
        const QString controlsName =
            folderRow ? QStringLiteral("addEnvironmentButton") : QStringLiteral("actionBar");
        hover(row);
        clock.step(Fade::defaultDuration);
        QWidget *controls = row->findChild<QWidget *>(controlsName);
        QVERIFY(controls && controls->isVisible());
        const QRect place = controls->geometry();
        const auto inkOf = [](QWidget *widget) {
            QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            qint64 ink = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    ink += qAlpha(image.pixel(x, y));
            }
            return ink;
        };
        unhover(row);
        QWidget *still = row->findChild<QWidget *>(controlsName);
        QVERIFY(!still || !still->isVisible());
        // What faded out as the controls came in may still wait for its deletion.
        QWidget *picture = nullptr;
        for (QWidget *candidate : row->findChildren<QWidget *>(QStringLiteral("fadingPicture"))) {
            if (candidate->geometry() == place)
                picture = candidate;
        }
        QVERIFY(picture && picture->isVisible());
        const qint64 shown = inkOf(picture);
        QVERIFY(shown > 0);
        clock.step(Fade::defaultDuration / 2);
        render(QStringLiteral("hover-out-%1").arg(folderRow ? "folder" : "row"));
        const qint64 halfway = inkOf(picture);
        QVERIFY2(halfway > 0 && halfway < shown / 2,
                 qPrintable(QStringLiteral("%1 of %2").arg(halfway).arg(shown)));
        clock.step(Fade::defaultDuration / 2);
        QTRY_VERIFY(!row->findChild<QWidget *>(QStringLiteral("fadingPicture")));
    }

    // Hovering a running row swaps "Running" and the chevron for the action bar in one 0.15 s ease-out
    // cross-fade, and leaving it swaps them back: in every frame the look going out has faded as far as
    // the one coming in has appeared.
    void hoverCrossFadesTheRunStateAndTheActionBar() {
        AnimationClock clock;
        DevEnvironment web = environment(QStringLiteral("web"));
        web.status = RunStatus::Running;
        web.pid = 4242;
        QWidget holder;
        auto *row = new EnvironmentRowView(web, false, nullptr, nullptr, &holder);
        holder.resize(340, HoverRow::height);
        row->resize(holder.size());
        QCursor::setPos(holder.geometry().bottomRight() + QPoint(100, 100));
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        QVERIFY(!row->isHovering());
        const auto picture = [row] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QImage image(row->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::black);
            row->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        const auto lightness = [](const QImage &image, int x, int y) {
            const QRgb pixel = image.pixel(x, y);
            return std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
        };
        // The share of its look at rest that a frame shows of the pixels only one of the two looks draws
        // (in the row's trailing half), over the row's fill as the frame draws it.
        const auto shown = [&](const QImage &frame, const QImage &look, const QImage &other) {
            const QPoint blank(look.width() / 2, 2);
            qreal drawn = 0;
            qreal atRest = 0;
            for (int y = 0; y < look.height(); ++y) {
                for (int x = look.width() / 2; x < look.width(); ++x) {
                    if (lightness(look, x, y) < 100 || lightness(other, x, y) > 30)
                        continue;
                    drawn += lightness(frame, x, y) - lightness(frame, blank.x(), blank.y());
                    atRest += lightness(look, x, y) - lightness(look, blank.x(), blank.y());
                }
            }
            return atRest > 0 ? drawn / atRest : -1;
        };
        const QImage plain = picture();
        row->setHovering(true);
        clock.step(Fade::defaultDuration + 50);
        const QImage hovered = picture();
        QVERIFY(shown(plain, plain, hovered) > 0.99 && shown(hovered, hovered, plain) > 0.99);
        const QEasingCurve easeOut(QEasingCurve::OutCubic);
        for (const bool hovering : {false, true}) {
            const QImage &from = hovering ? plain : hovered;
            const QImage &to = hovering ? hovered : plain;
            row->setHovering(hovering);
            for (int at = 16; at < Fade::defaultDuration; at += 16) {
                clock.step(16);
                const QImage frame = picture();
                const qreal progress = easeOut.valueForProgress(at / qreal(Fade::defaultDuration));
                const qreal going = shown(frame, from, to);
                const qreal coming = shown(frame, to, from);
                const QString where = QStringLiteral("%1 at %2 ms: %3 out, %4 in, %5 expected in")
                                          .arg(hovering ? "hover" : "leave")
                                          .arg(at)
                                          .arg(going)
                                          .arg(coming)
                                          .arg(progress);
                QVERIFY2(std::abs(going - (1 - progress)) < 0.15, qPrintable(where));
                QVERIFY2(std::abs(coming - progress) < 0.15, qPrintable(where));
            }
            clock.step(50);
            QVERIFY(shown(picture(), to, from) > 0.98);
        }
    }

    void foldersOpenAndCloseWithTheRowsAroundThem_data() {
        QTest::addColumn<bool>("expanding");
        QTest::newRow("expand") << true;
        QTest::newRow("collapse") << false;
    }

    // One 0.2 s ease-in-out: the rows below move with the members, which fade and move in from (or out
    // to) their top edge, whole at every step and beneath the folder's row; nothing is drawn over the rows
    // below.
    void foldersOpenAndCloseWithTheRowsAroundThem() {
        QFETCH(bool, expanding);
        AnimationClock clock;
        const EnvironmentFolder tools = folder(QStringLiteral("Tools"));
        store()->addFolder(tools);
        for (const char *name : {"lint", "docs"})
            store()->add(environment(QString::fromLatin1(name), tools.id,
                                     QStringLiteral("pnpm ") + QString::fromLatin1(name)));
        // Enough rows below that the popover keeps its greatest height: it takes a smaller one at once.
        addTopLevel({"Alpha", "Beta", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10"});
        if (!expanding)
            m_content->toggleExpand(tools.id);
        clock.step(LazyRowStack::appearDuration);
        QTRY_VERIFY(rowWidget(QStringLiteral("Beta"))); // once the popover has taken its height
        QWidget *popover = m_app->popover();
        const auto picture = [&](const QString &name) {
            QWidget *row = rowWidget(name);
            // Without the chevron, which turns at once.
            return popover->grab(QRect(row->mapTo(popover, QPoint()), row->size() - QSize(40, 0))).toImage();
        };
        const QStringList still{"Alpha", "Beta"};
        QHash<QString, QImage> atRest;
        for (const QString &name : still)
            atRest.insert(name, picture(name));
        const int alphaBefore = rowWidget(QStringLiteral("Alpha"))->y();
        const int betaBefore = rowWidget(QStringLiteral("Beta"))->y();

        QTest::failOnWarning(QRegularExpression(QStringLiteral("QPainter")));
        m_content->toggleExpand(tools.id);
        QCoreApplication::processEvents();
        QList<std::pair<int, int>> below; // Alpha's and Beta's places at 50 and 100 ms
        for (int at : {50, 100}) {
            clock.step(50);
            render(QStringLiteral("folder-%1-%2ms").arg(expanding ? "expand" : "collapse").arg(at));
            below.append({rowWidget(QStringLiteral("Alpha"))->y(), rowWidget(QStringLiteral("Beta"))->y()});
            // What each row shows; the members are known by their command.
            QList<std::pair<QString, QRect>> shown;
            const ClippedOpacityEffect *member = nullptr;
            const QWidget *tools = rowWidget(QStringLiteral("Tools"));
            for (QWidget *row : list()->rows()->builtWidgets()) {
                if (!row->isVisible())
                    continue;
                const auto *effect = qobject_cast<ClippedOpacityEffect *>(row->graphicsEffect());
                const auto *name = row->findChild<QLabel *>(QStringLiteral("nameText"));
                if (!name)
                    name = row->findChild<QLabel *>(QStringLiteral("commandText"));
                QVERIFY(name);
                const QString where = QStringLiteral("%1 at %2 ms").arg(name->text()).arg(at);
                if (name->text().startsWith(QStringLiteral("pnpm "))) {
                    member = name->text() == QStringLiteral("pnpm lint") ? effect : member;
                    QVERIFY2(effect && effect->clip() == row->rect(), qPrintable(where + " is cut"));
                    const QWidget *parent = row->parentWidget();
                    QVERIFY2(parent->children().indexOf(row) < parent->children().indexOf(tools),
                             qPrintable(where + " is drawn over the folder"));
                }
                shown.append({name->text(), row->geometry()});
            }
            QVERIFY(shown.size() >= 4);
            // The members stay above the rows below.
            for (const auto &[name, place] : std::as_const(shown)) {
                if (!name.startsWith(QStringLiteral("pnpm ")))
                    continue;
                for (const char *below : {"Alpha", "Beta"})
                    QVERIFY2(place.bottom() < rowWidget(QLatin1String(below))->y(),
                             qPrintable(QStringLiteral("%1 over %2 at %3 ms").arg(name, below).arg(at)));
            }
            for (const QString &name : still)
                QVERIFY2(picture(name) == atRest.value(name), qPrintable(name + QStringLiteral(" covered")));
            QVERIFY(member);
            QVERIFY(member->opacity() > 0 && member->opacity() < 1);
        }
        clock.step(LazyRowStack::appearDuration);
        const int alphaAfter = rowWidget(QStringLiteral("Alpha"))->y();
        const int betaAfter = rowWidget(QStringLiteral("Beta"))->y();
        QCOMPARE(alphaAfter - alphaBefore, (expanding ? 1 : -1) * (2 * 48 + 2));
        QCOMPARE(betaAfter - alphaAfter, betaBefore - alphaBefore);
        const QEasingCurve easeInOut(QEasingCurve::InOutQuad);
        for (int step = 0; step < 2; ++step) {
            const qreal progress =
                easeInOut.valueForProgress((step + 1) * 50.0 / LazyRowStack::appearDuration);
            const int alpha = below.at(step).first;
            QVERIFY2(std::abs(alpha - (alphaBefore + (alphaAfter - alphaBefore) * progress)) <= 1,
                     qPrintable(QStringLiteral("Alpha at %1 after %2 ms").arg(alpha).arg((step + 1) * 50)));
            QCOMPARE(below.at(step).second - alpha, betaBefore - alphaBefore);
        }
        QCOMPARE(rowWidget(QStringLiteral("lint")) != nullptr, expanding);
    }

    // A folder closed again while it opens turns back from where its rows are: nothing jumps.
    void aFolderToggledWhileItMovesTurnsBack() {
        AnimationClock clock;
        const EnvironmentFolder tools = folder(QStringLiteral("Tools"));
        store()->addFolder(tools);
        store()->add(environment(QStringLiteral("lint"), tools.id));
        addTopLevel({"Alpha"});
        clock.step(LazyRowStack::appearDuration);
        const int closed = rowWidget(QStringLiteral("Alpha"))->y();
        m_content->toggleExpand(tools.id);
        clock.step(LazyRowStack::appearDuration / 2);
        const int halfway = rowWidget(QStringLiteral("Alpha"))->y();
        QVERIFY2(halfway > closed + 10, qPrintable(QString::number(halfway)));
        QPointer<QWidget> member = rowWidget(QStringLiteral("lint"));
        QVERIFY(member);
        m_content->toggleExpand(tools.id);
        QCOMPARE(rowWidget(QStringLiteral("Alpha"))->y(), halfway);
        clock.step(LazyRowStack::appearDuration / 2);
        const int returning = rowWidget(QStringLiteral("Alpha"))->y();
        QVERIFY2(returning > closed && returning < halfway, qPrintable(QString::number(returning)));
        // Opened once more on the way: the same member row comes back from where it is.
        m_content->toggleExpand(tools.id);
        QCOMPARE(rowWidget(QStringLiteral("lint")), member.data());
        QCOMPARE(rowWidget(QStringLiteral("Alpha"))->y(), returning);
        clock.step(LazyRowStack::appearDuration);
        QCOMPARE(rowWidget(QStringLiteral("Alpha"))->y(), closed + 48 + 1);
        QVERIFY(!member->graphicsEffect());
        QVERIFY(!member->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    void noReorderingWhileSearching() {
        addTopLevel({"A", "B", "C", "D"});
        list()->findChild<QLineEdit *>(QStringLiteral("searchField"))->setText(QStringLiteral(" "));
        list()->findChild<QLineEdit *>(QStringLiteral("searchField"))->setText(QString());
        setDragged(QStringLiteral("A"));
        list()->findChild<QLineEdit *>(QStringLiteral("searchField"))->setText(QStringLiteral("run"));
        QCOMPARE(rowNames(), (QStringList{"A", "B", "C", "D"}));
        sendDrag(QEvent::DragEnter, QStringLiteral("C"));
        QVERIFY(!sendDrag(QEvent::Drop, QStringLiteral("C")));
        QCOMPARE(orderNames(), (QStringList{"A", "B", "C", "D"}));

        TopLevelDropDelegate delegate = list()->dropDelegate(store()->topLevelOrder().at(2));
        QVERIFY(!delegate.validateDrop());
        QCOMPARE(delegate.dropUpdated(), Qt::IgnoreAction);
        QVERIFY(!delegate.performDrop());
        QVERIFY(m_content->draggedTopLevelItem());
    }

    void clickOnTheRowOpensTheDetailAndOnAButtonOnlyThatButton() {
        RecordingLauncher launcher;
        addTopLevel({"api"});
        QWidget *row = rowWidget(QStringLiteral("api"));
        EnvironmentRowView *view = environmentRow(QStringLiteral("api"));
        hover(view);
        auto *files = button(view, QStringLiteral("fileManagerButton"));
        QVERIFY(files);
        QCOMPARE(files->toolTip(), QStringLiteral("Open in File Manager"));
        QTest::mouseClick(files, Qt::LeftButton);
        QCOMPARE(launcher.requests, QList<RecordingLauncher::Request>({RecordingLauncher::Request::openFolder(
                                        QStringLiteral("/srv/api"))}));
        QCOMPARE(m_content->screen(), PopoverScreen::list());
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(60, 20));
        QCOMPARE(m_content->screen(), PopoverScreen::detail(store()->environments().first()));
    }

    void folderRowTogglesAndAddsWithoutToggling() {
        const EnvironmentFolder tools = folder(QStringLiteral("Tools"));
        store()->addFolder(tools);
        DevEnvironment member = environment(QStringLiteral("x"), tools.id);
        member.workingDirectory = QStringLiteral("/work/x");
        store()->add(member);
        QWidget *row = rowWidget(QStringLiteral("Tools"));
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(60, 20));
        QVERIFY(m_content->expandedFolderIds().contains(tools.id));
        QCOMPARE(rowNames(), (QStringList{"Tools", "x"}));
        QTest::mouseClick(rowWidget(QStringLiteral("Tools")), Qt::LeftButton, {}, QPoint(60, 20));
        QVERIFY(!m_content->expandedFolderIds().contains(tools.id));

        auto *folderRow = static_cast<FolderRowView *>(rowWidget(QStringLiteral("Tools")));
        hover(folderRow);
        auto *add = button(folderRow, QStringLiteral("addEnvironmentButton"));
        QVERIFY(add->isVisible());
        QTest::mouseClick(add, Qt::LeftButton);
        // Expanded once by the add action itself, not toggled back by the click.
        QVERIFY(m_content->expandedFolderIds().contains(tools.id));
        QCOMPARE(m_content->screen(), PopoverScreen::form(FormMode::createInFolder(tools.id, "/work/x")));
    }

    // The badge counts every running environment, those inside folders too, collapsed or not.
    void runningBadgeCountsEnvironmentsInFolders() {
        const EnvironmentFolder open = folder(QStringLiteral("Open"));
        const EnvironmentFolder closed = folder(QStringLiteral("Closed"));
        store()->addFolder(open);
        store()->addFolder(closed);
        store()->add(environment(QStringLiteral("a")));
        store()->add(environment(QStringLiteral("x"), open.id));
        store()->add(environment(QStringLiteral("y"), closed.id));
        store()->add(environment(QStringLiteral("stopped"), closed.id));
        m_content->toggleExpand(open.id);
        m_process = std::make_unique<HeldProcess>();
        for (const char *name : {"a", "x", "y"})
            store()->setRunning(environmentNamed(QString::fromLatin1(name)).id, m_process->pid());
        QCoreApplication::processEvents();
        auto *toolbar = m_content->screenWidget()->findChild<ToolbarView *>(QStringLiteral("toolbar"));
        auto *badge = toolbar->findChild<Capsule *>(QStringLiteral("runningBadge"));
        QVERIFY(!badge->isHidden());
        QCOMPARE(badge->text(), QStringLiteral("3"));
    }

    void runAndStopARealCommand() {
        DevEnvironment sleeper =
            environment(QStringLiteral("sleeper"), std::nullopt, QStringLiteral("sleep 60"));
        sleeper.workingDirectory = QDir::tempPath();
        sleeper.port = 3999;
        store()->add(sleeper);
        auto *toolbar = m_content->screenWidget()->findChild<ToolbarView *>(QStringLiteral("toolbar"));
        auto *badge = toolbar->findChild<Capsule *>(QStringLiteral("runningBadge"));
        QVERIFY(!badge->isVisible());

        EnvironmentRowView *row = environmentRow(QStringLiteral("sleeper"));
        hover(row);
        QCOMPARE(button(row, QStringLiteral("terminalButton"))->toolTip(), QStringLiteral("Open Terminal"));
        QVERIFY(!button(row, QStringLiteral("browserButton")));
        QTest::mouseClick(button(row, QStringLiteral("runButton")), Qt::LeftButton);
        const DevEnvironment running = store()->environments().first();
        QCOMPARE(running.status, RunStatus::Running);
        QVERIFY(running.pid);
        const TestSandbox::Process process = TestSandbox::identify(*running.pid);
        QVERIFY(!TestSandbox::isGone(process));
        QCOMPARE(m_content->screen(), PopoverScreen::list());
        QCOMPARE(environmentRow(QStringLiteral("sleeper")), row); // updated in place, still hovered
        QCoreApplication::processEvents();
        QVERIFY(button(row, QStringLiteral("stopButton")));
        QCOMPARE(button(row, QStringLiteral("browserButton"))->toolTip(),
                 QStringLiteral("Open localhost:3999"));
        QCOMPARE(button(row, QStringLiteral("terminalButton"))->toolTip(), QStringLiteral("Show Terminal"));
        QVERIFY(badge->isVisible());
        QCOMPARE(badge->text(), QStringLiteral("1"));
        // The capsule keeps its own size in the toolbar: about 16 by 13 for one digit.
        QCOMPARE(badge->size(), badge->sizeHint());
        QVERIFY(badge->width() >= 14 && badge->width() <= 18 && badge->height() >= 12 &&
                badge->height() <= 14);
        unhover(row);
        QCoreApplication::processEvents();
        QVERIFY(row->findChild<QWidget *>(QStringLiteral("runningStatus"))->isVisible());

        // Stop: the tunnel goes first (the store still says running), then the process and the store.
        std::optional<RunStatus> statusWhenTunnelStopped;
        QObject watching;
        connect(m_app->delegate()->tunnelManager(), &TunnelManager::tunnelStatesChanged, &watching,
                [&] { statusWhenTunnelStopped = store()->environments().first().status; });
        hover(row);
        QTest::mouseClick(button(row, QStringLiteral("stopButton")), Qt::LeftButton);
        QCOMPARE(statusWhenTunnelStopped, std::optional<RunStatus>(RunStatus::Running));
        QCOMPARE(store()->environments().first().status, RunStatus::Stopped);
        QTRY_VERIFY_WITH_TIMEOUT(TestSandbox::isGone(process), 20000);
        QCoreApplication::processEvents();
        QVERIFY(button(row, QStringLiteral("runButton")));
        QCOMPARE(button(row, QStringLiteral("terminalButton"))->toolTip(),
                 QStringLiteral("Show Last Output"));
        QVERIFY(!badge->isVisible());
    }

    // The Terminal button shows the live output of a running environment, the last output of one that has
    // run, and otherwise opens a terminal at the working directory.
    void terminalButtonShowsTheOutputOfItsState_data() {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("logged");
        QTest::addColumn<TerminalScripts::Shown>("shown");
        QTest::newRow("running") << true << false << TerminalScripts::Shown::LiveOutput;
        QTest::newRow("running again after a run") << true << true << TerminalScripts::Shown::LiveOutput;
        QTest::newRow("stopped after a run") << false << true << TerminalScripts::Shown::LastOutput;
        QTest::newRow("never run") << false << false << TerminalScripts::Shown::Folder;
    }

    void terminalButtonShowsTheOutputOfItsState() {
        QFETCH(bool, running);
        QFETCH(bool, logged);
        QFETCH(TerminalScripts::Shown, shown);
        const DevEnvironment record = environment(QStringLiteral("api"));
        store()->add(record);
        if (logged)
            TestSandbox::writeFile(ProcessManager::logFileURL(record.id), "listening\n");
        if (running)
            store()->setRunning(record.id, m_process->pid());
        EnvironmentRowView *row = environmentRow(QStringLiteral("api"));
        hover(row);
        RecordingLauncher launcher;
        QTest::mouseClick(button(row, QStringLiteral("terminalButton")), Qt::LeftButton);
        QCOMPARE(launcher.requests, QList<RecordingLauncher::Request>({TerminalScripts::request(
                                        shown, record.id, record.workingDirectory)}));
    }

    void aRunThatCannotStartLeavesTheRowStopped() {
        DevEnvironment broken = environment(QStringLiteral("broken"), std::nullopt, QStringLiteral("true"));
        store()->add(broken);
        // The log file cannot be opened for writing: a folder stands at its path.
        QVERIFY(QDir().mkpath(ProcessManager::logFileURL(broken.id)));
        const int windows = int(QApplication::topLevelWidgets().size());
        EnvironmentRowView *row = environmentRow(QStringLiteral("broken"));
        hover(row);
        const QByteArray printed = TestSandbox::captureStdout(
            [&] { QTest::mouseClick(button(row, QStringLiteral("runButton")), Qt::LeftButton); });
        QVERIFY(printed.contains("Failed to open log file for writing"));
        QCOMPARE(store()->environments().first().status, RunStatus::Stopped);
        QVERIFY(button(row, QStringLiteral("runButton")));
        QCOMPARE(int(QApplication::topLevelWidgets().size()), windows);
    }

    void activeTunnelShowsItsMarkAndCopiesItsAddress() {
        AnimationClock clock;
        installFakeTunnelClient();
        DevEnvironment web = environment(QStringLiteral("web"), std::nullopt, QStringLiteral("sleep 60"));
        web.workingDirectory = QDir::tempPath();
        web.port = 4321;
        store()->add(web);
        EnvironmentRowView *row = environmentRow(QStringLiteral("web"));
        hover(row);
        QTest::mouseClick(button(row, QStringLiteral("runButton")), Qt::LeftButton);
        QVERIFY(!button(row, QStringLiteral("copyTunnelURLButton")));
        m_app->delegate()->tunnelManager()->startTunnel(web.id, 4321, TunnelProvider::Cloudflared);
        QTRY_VERIFY_WITH_TIMEOUT(m_app->delegate()->tunnelManager()->state(web.id).isActive(), 15000);
        QCoreApplication::processEvents();
        auto *copy = button(row, QStringLiteral("copyTunnelURLButton"));
        QVERIFY(copy);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::mouseClick(copy, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), tunnelUrl);
        clock.step(200); // the hover fill fades in
        render(QStringLiteral("running-tunnel-hovered"));
        unhover(row);
        QCoreApplication::processEvents();
        QVERIFY(row->findChild<QWidget *>(QStringLiteral("runningStatus"))->isVisible());
        clock.step(200); // the hover fill fades out
        render(QStringLiteral("running-tunnel"));
    }

    void onlyRowsInViewAreBuilt() {
        for (int index = 0; index < 200; ++index)
            store()->add(environment(QStringLiteral("env %1").arg(index)));
        QCoreApplication::processEvents();
        QTRY_COMPARE(popoverHeight(), 720.0);
        const int built = int(list()->rows()->builtWidgets().size());
        QVERIFY2(built > 0 && built <= 14, qPrintable(QString::number(built)));
        list()->rows()->verticalScrollBar()->setValue(list()->rows()->verticalScrollBar()->maximum());
        QVERIFY(rowWidget(QStringLiteral("env 199")));
        QVERIFY(!rowWidget(QStringLiteral("env 0")));
        QVERIFY(int(list()->rows()->builtWidgets().size()) <= 14);
    }

    void rendersTheListInItsStates() {
        AnimationClock clock;
        const EnvironmentFolder tools = folder(QStringLiteral("Tools"));
        store()->add(
            environment(QStringLiteral("api-server"), std::nullopt, QStringLiteral("go run ./cmd/api")));
        store()->addFolder(tools);
        for (const char *name : {"lint", "docs", "storybook"})
            store()->add(environment(QString::fromLatin1(name), tools.id,
                                     QStringLiteral("pnpm ") + QString::fromLatin1(name)));
        for (int index = 0; index < 14; ++index)
            store()->add(environment(QStringLiteral("service-%1").arg(index), std::nullopt,
                                     QStringLiteral("docker compose up service-%1").arg(index)));
        QWidget *popover = m_app->popover();
        // The ink of a text of the row, or the fill beside the row's left edge, as drawn now.
        const auto inkOf = [&](const QString &row, const char *text) {
            return ScreenInk::inkOf(popover->grab().toImage(),
                                    rowWidget(row)->findChild<QLabel *>(QLatin1String(text)), popover);
        };
        const auto fillOf = [&](const QString &row) {
            const QImage image = ScreenInk::flattened(popover->grab().toImage());
            const QPoint at = rowWidget(row)->mapTo(popover, QPoint(6, rowWidget(row)->height() / 2));
            return image.pixelColor(at * image.devicePixelRatio()).lightness();
        };
        QTRY_COMPARE(popoverHeight(), 720.0);
        clock.step(LazyRowStack::appearDuration);
        render(QStringLiteral("long"));
        QCOMPARE(popover->grab().toImage().size() / popover->devicePixelRatioF(), QSize(340, 720));
        QVERIFY(ScreenInk::isPrimaryInk(inkOf(QStringLiteral("api-server"), "nameText")));
        QVERIFY(ScreenInk::isSecondaryInk(inkOf(QStringLiteral("api-server"), "commandText")));
        QVERIFY(ScreenInk::isPrimaryInk(inkOf(QStringLiteral("Tools"), "nameText")));
        m_content->toggleExpand(tools.id);
        clock.step(LazyRowStack::appearDuration);
        render(QStringLiteral("expanded-folder"));
        // A member shows its command alone, as its title.
        QVERIFY(!rowWidget(QStringLiteral("docs"))->findChild<QLabel *>(QStringLiteral("nameText")));
        QVERIFY(ScreenInk::isPrimaryInk(inkOf(QStringLiteral("docs"), "commandText")));
        const int restingFill = fillOf(QStringLiteral("docs"));
        QCOMPARE(fillOf(QStringLiteral("lint")), restingFill);
        hover(environmentRow(QStringLiteral("docs")));
        clock.step(200);
        render(QStringLiteral("hovered-row"));
        QVERIFY2(
            fillOf(QStringLiteral("docs")) > restingFill,
            qPrintable(QStringLiteral("%1 against %2").arg(fillOf(QStringLiteral("docs"))).arg(restingFill)));
        QCOMPARE(fillOf(QStringLiteral("lint")), restingFill);
        list()->findChild<QLineEdit *>(QStringLiteral("searchField"))->setText(QStringLiteral("SERVICE-1"));
        clock.step(LazyRowStack::appearDuration);
        render(QStringLiteral("search"));
        const QList<QWidget *> built = list()->rows()->builtWidgets();
        // service-1 and service-10 to 13
        QCOMPARE(
            std::count_if(built.cbegin(), built.cend(), [](const QWidget *row) { return row->isVisible(); }),
            5);
        QVERIFY(ScreenInk::isPrimaryInk(inkOf(QStringLiteral("service-1"), "nameText")));
    }
};

TOLVIN_TEST_MAIN(TestEnvironmentsList)
#include "tst_EnvironmentsList.moc"
