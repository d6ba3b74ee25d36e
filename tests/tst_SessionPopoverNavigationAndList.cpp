/*
 * Drives the real app session through the popover and checks what a user would see. RealSession
 * sends real clicks, typing, drags and pointer moves. The tests then check which screen the
 * popover lands on, the store's folders and environments, the popover's height, the live and saved
 * row order, and pixels grabbed from the screen. Each test seeds folders and environments through
 * m_app first, then calls start() and openFromIcon(). An AnimationClock holds the animations so
 * that each step moves them by a known number of milliseconds, and a frame can be grabbed at a
 * known point of a fade or slide.
 */
#include "AnimationClock.h"
#include "AppFixture.h"
#include "CrossFade.h"
#include "FileSizeLimit.h"
#include "RealSession.h"
#include "SessionPopoverFixture.h"

#include "App/AppDelegate.h"
#include "App/Popover.h"
#include "Platform/DesktopLauncher.h"
#include "Platform/WindowCompositing.h"
#include "Services/EnvironmentStore.h"
#include "Services/PortScanner.h"
#include "Services/ProcessManager.h"
#include "Views/BackgroundModifier.h"
#include "Views/ContentView.h"
#include "Views/EnvironmentRowView.h"
#include "Views/EnvironmentsListView.h"
#include "Views/Helpers/AlertOverlay.h"
#include "Views/Helpers/Fade.h"
#include "Views/Helpers/HoverButton.h"
#include "Views/LazyRowStack.h"
#include "Views/ListContentView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTcpServer>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <unistd.h>

// QTest::addColumn and QFETCH need the enum registered as a metatype before it can be a data
// column.
Q_DECLARE_METATYPE(PopoverScreen::Kind)

class TestSessionPopoverNavigationAndList : public SessionPopoverFixture {
    Q_OBJECT

private Q_SLOTS:
    // Every step is a click on the shown widget of that name, or "type:" and text; the popover stays
    // open throughout and ends on the screen given.
    void navigationKeepsThePopoverOpen_data() {
        // A step starting with "type:" types text; any other step is the object name of a widget
        // to click. The two counts are the expected store sizes at the end, and they include the
        // "Clients" folder and "api" environment that the test seeds.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<PopoverScreen::Kind>("screen");
        QTest::addColumn<int>("folders");
        QTest::addColumn<int>("environments");
        using Kind = PopoverScreen::Kind;
        // Each row starts from one folder and one environment, so a count of 2 means one was added
        // and 0 means the seeded one was deleted.
        QTest::newRow("toolbar Folders") << QStringList{"foldersButton"} << Kind::FoldersList << 1 << 1;
        QTest::newRow("folders list Back")
            << QStringList{"foldersButton", "backButton"} << Kind::List << 1 << 1;
        QTest::newRow("new folder, Cancel")
            << QStringList{"foldersButton", "addFolderButton", "cancelButton"} << Kind::FoldersList << 1 << 1;
        // Clicking nameField first gives it focus, so the following "type:Tools" goes into it; Add
        // makes the folder count 1 + 1 = 2.
        QTest::newRow("new folder, Add")
            << QStringList{"foldersButton", "addFolderButton", "nameField", "type:Tools", "confirmButton"}
            << Kind::FoldersList << 2 << 1;
        QTest::newRow("folder row opens its form, Save")
            << QStringList{"foldersButton", "folderRowButton", "confirmButton"} << Kind::FoldersList << 1
            << 1;
        // Cancelling the alert dismisses only the alert, so the popover stays on the folder form
        // and nothing is deleted.
        QTest::newRow("folder form Delete, alert Cancel")
            << QStringList{"foldersButton", "folderRowButton", "deleteButton", "alertCancelButton"}
            << Kind::FolderForm << 1 << 1;
        // Confirming removes the only folder, so the count drops to 0 and the popover returns to
        // the folders list.
        QTest::newRow("folder form Delete, confirmed")
            << QStringList{"foldersButton", "folderRowButton", "deleteButton", "alertDestructiveButton"}
            << Kind::FoldersList << 0 << 1;
        QTest::newRow("new environment, Cancel")
            << QStringList{"addButton", "cancelButton"} << Kind::List << 1 << 1;
        // Each field is clicked and then typed into, in turn; confirming adds a second environment
        // next to "api".
        QTest::newRow("new environment, Add")
            << QStringList{"addButton",      "nameField",      "type:web",      "commandField",
                           "type:npm start", "directoryField", "type:/srv/web", "confirmButton"}
            << Kind::List << 1 << 2;
        QTest::newRow("detail, edit form Save")
            << QStringList{"environmentRow", "editButton", "confirmButton"} << Kind::Detail << 1 << 1;
        QTest::newRow("settings, Back")
            << QStringList{"settingsButton", "backButton"} << Kind::List << 1 << 1;
        QTest::newRow("detail, Back") << QStringList{"environmentRow", "backButton"} << Kind::List << 1 << 1;
        QTest::newRow("detail, edit form Cancel")
            << QStringList{"environmentRow", "editButton", "cancelButton"} << Kind::Detail << 1 << 1;
        QTest::newRow("detail Delete, alert Cancel")
            << QStringList{"environmentRow", "deleteButton", "alertCancelButton"} << Kind::Detail << 1 << 1;
        // Deleting "api" from its detail screen leaves no environments and returns to the list.
        QTest::newRow("detail Delete, confirmed")
            << QStringList{"environmentRow", "deleteButton", "alertDestructiveButton"} << Kind::List << 1
            << 0;
    }

    void navigationKeepsThePopoverOpen() {
        QFETCH(QStringList, steps);
        QFETCH(PopoverScreen::Kind, screen);
        QFETCH(int, folders);
        QFETCH(int, environments);
        // Seeded before start() so that the folder and environment already exist when the popover
        // first opens.
        const EnvironmentFolder clients = m_app->addFolder(QStringLiteral("Clients"));
        m_app->addEnvironment(QStringLiteral("api"));
        start();
        openFromIcon();
        for (const QString &step : steps) {
            // mid(5) strips the five-character "type:" prefix, so "type:npm start" types "npm
            // start" into the field the previous step clicked.
            if (step.startsWith(QLatin1String("type:")))
                RealSession::type(step.mid(5));
            else
                QVERIFY(RealSession::clickShown(*m_app, step));
            // Checked after every step rather than only at the end, so a popover that closes
            // briefly fails and names the step that closed it.
            QVERIFY2(m_app->popoverIsOpen(), qPrintable(QStringLiteral("closed after ") + step));
            QCOMPARE(m_watch->shown, QStringList());
        }
        // QTRY_COMPARE polls, because the screen change can finish after a transition rather than
        // on the click itself.
        QTRY_COMPARE(content()->screen().kind(), screen);
        QCOMPARE(int(store()->folders().size()), folders);
        QCOMPARE(int(store()->environments().size()), environments);
        // Settling lets any late events from the transitions run; the popover must still be open
        // after them.
        RealSession::settle();
        QVERIFY(m_app->popoverIsOpen());
    }

    // A list action pre-sizes the popover, changes the store, and the popover ends at the height the
    // size rule gives for the new state.
    void listActionsEndAtTheRulesHeight_data() {
        // topLevel names become top-level environments. members go into a "Clients" folder, which
        // is created only when members is non-empty. row is the name of the row to right-click,
        // action is the menu entry to choose, and height is the exact popover height expected at
        // the end.
        QTest::addColumn<QStringList>("topLevel");
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("action");
        QTest::addColumn<qreal>("height");
        QTest::newRow("duplicate one of four top-level environments")
            << QStringList{"a", "b", "c", "d"} << QStringList{} << "b"
            << "Duplicate" << 377.0;
        // "Clients" names a folder, not an environment, so the environment-row lookup finds
        // nothing and the folder-row fallback is used.
        QTest::newRow("delete a folder with one member")
            << QStringList{"a", "b"} << QStringList{"m"} << "Clients"
            << "Delete" << 238.0;
        QTest::newRow("delete a folder with two members")
            << QStringList{"a", "b", "c", "d"} << QStringList{"m", "n"} << "Clients"
            << "Delete" << 426.0;
        QTest::newRow("delete the last environment") << QStringList{"a"} << QStringList{} << "a"
                                                     << "Delete" << 273.0;
    }

    void listActionsEndAtTheRulesHeight() {
        QFETCH(QStringList, topLevel);
        QFETCH(QStringList, members);
        QFETCH(QString, row);
        QFETCH(QString, action);
        QFETCH(qreal, height);
        // All environments are seeded before start(), so the popover opens already sized for them.
        for (const QString &name : topLevel)
            m_app->addEnvironment(name);
        if (!members.isEmpty()) {
            const EnvironmentFolder clients = m_app->addFolder(QStringLiteral("Clients"));
            for (const QString &name : members)
                m_app->addEnvironment(name, clients.id);
        }
        start();
        openFromIcon();
        // environmentRow returns null for a name that has no environment row; in that case the
        // loop takes the visible FolderRowView. If there were several, the last one found would be
        // used, but each row here has at most one folder.
        QWidget *target = environmentRow(row);
        if (!target) {
            const QList<QWidget *> rows = popover()->findChildren<QWidget *>();
            for (QWidget *widget : rows) {
                if (widget->inherits("FolderRowView") && widget->isVisible())
                    target = widget;
            }
        }
        QVERIFY(target);
        // A right click opens the row's context menu; chooseFromMenu picks the entry whose text
        // matches action.
        RealSession::click(target, Qt::RightButton);
        QVERIFY(RealSession::chooseFromMenu(action));
        // The height must reach the value exactly, not approximately, since qreal values are
        // compared with ==.
        QVERIFY(RealSession::waitFor([&] { return popoverHeight() == height; }));
        // No later request moves it off again.
        RealSession::settle();
        QCOMPARE(popoverHeight(), height);
        QVERIFY(m_app->popoverIsOpen());
        // Only when the list view exists and is shown: a visible scroll bar would mean the new
        // height is too small for the rows.
        if (auto *list = content()->findChild<EnvironmentsListView *>(); list && list->isVisible()) {
            const QList<QScrollBar *> bars = list->findChildren<QScrollBar *>();
            for (const QScrollBar *bar : bars)
                QVERIFY2(!bar->isVisible(), "a row is hidden under a scroll bar");
        }
    }

    void dragReordersLiveAndSavesOnDrop() {
        for (const QString &name :
             {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")})
            m_app->addEnvironment(name);
        start();
        openFromIcon();
        // The order read back from storage before the drag, kept to show that nothing is written
        // until the drop.
        const QStringList saved = m_app->savedTopLevelNames();
        QCOMPARE(saved, (QStringList{"A", "B", "C", "D"}));
        QWidget *a = environmentRow(QStringLiteral("A"));
        QWidget *c = environmentRow(QStringLiteral("C"));
        QVERIFY(a && c);
        QStringList whileHeld;
        QStringList savedWhileHeld;
        bool openWhileHeld = false;
        // The rows passed slide to their places: with the clock held, they still stand where they were
        // when the pointer reaches C, half-way through the ease-in-out between the old and the new places,
        // and in the new ones at its end.
        const int placeOfA = a->mapTo(popover(), QPoint()).y();
        const int placeOfB = environmentRow(QStringLiteral("B"))->mapTo(popover(), QPoint()).y();
        const int placeOfC = c->mapTo(popover(), QPoint()).y();
        QStringList slide;
        // While this clock exists, row slides and fades advance only through clock.step, so the
        // positions below are read at exact times.
        AnimationClock clock;
        // The lightness of the dragged picture's corners, which nothing composites here.
        QList<int> pictureCorners;
        // The callback runs while the button is still held with the pointer over C, so everything
        // inside it observes the drag in progress.
        RealSession::drag(RealSession::centreOf(a), RealSession::centreOf(c), 16, [&] {
            RealSession::settle();
            const QImage screen = RealSession::grabScreen();
            // The dragged picture is taken to be any visible top-level window that is transparent
            // for input; the lightness of each of its four corners is sampled from the screen
            // grab.
            for (const QWindow *window : QGuiApplication::topLevelWindows()) {
                if (!window->isVisible() || !window->flags().testFlag(Qt::WindowTransparentForInput))
                    continue;
                const QRect picture = window->geometry();
                for (const QPoint &corner :
                     {picture.topLeft(), picture.topRight(), picture.bottomLeft(), picture.bottomRight()})
                    pictureCorners.append(qGray(screen.pixel(corner)));
            }
            whileHeld = m_app->topLevelNames();
            savedWhileHeld = m_app->savedTopLevelNames();
            openWhileHeld = m_app->popoverIsOpen();
            // The loop runs three times, at 0, half of appearDuration, and all of appearDuration.
            // The expected strings at 233 name 100 and 200 ms, so they assume appearDuration is
            // 200.
            for (int at = 0; at <= LazyRowStack::appearDuration; at += LazyRowStack::appearDuration / 2) {
                // There is no step at 0, so the first reading shows where B and C stand before any
                // slide time has passed.
                if (at > 0)
                    clock.step(LazyRowStack::appearDuration / 2);
                RealSession::settle();
                RealSession::screenshot(QStringLiteral("reorder-slide-%1ms").arg(at));
                slide.append(QStringLiteral("%1 ms: B %2, C %3")
                                 .arg(at)
                                 .arg(environmentRow(QStringLiteral("B"))->mapTo(popover(), QPoint()).y())
                                 .arg(environmentRow(QStringLiteral("C"))->mapTo(popover(), QPoint()).y()));
            }
        });
        // Half the row pitch; this assumes evenly spaced rows. For example, with A at 40 and B at
        // 80, halfStep is 20, so at mid-slide B should be at 60 (half-way from 80 to 40) and C at
        // 100 (half-way from 120 to 80). This holds because an ease-in-out is at its midpoint at
        // half time.
        const int halfStep = qRound((placeOfB - placeOfA) / 2.0);
        QCOMPARE(slide,
                 (QStringList{
                     QStringLiteral("0 ms: B %1, C %2").arg(placeOfB).arg(placeOfC),
                     QStringLiteral("100 ms: B %1, C %2").arg(placeOfA + halfStep).arg(placeOfB + halfStep),
                     QStringLiteral("200 ms: B %1, C %2").arg(placeOfA).arg(placeOfB)}));
        QVERIFY(openWhileHeld);
        // Exactly four corners means exactly one such window was seen, and it was seen only once.
        QCOMPARE(pictureCorners.size(), 4);
        for (const int lightness : std::as_const(pictureCorners))
            QVERIFY2(lightness < 60, qPrintable(QStringLiteral("a corner of lightness %1").arg(lightness)));
        // The live order already has A moved to C's place while the button is still down.
        QCOMPARE(whileHeld, (QStringList{"B", "C", "A", "D"}));
        QCOMPARE(savedWhileHeld, saved); // nothing written while dragging
        // The drop writes the new order to storage.
        QCOMPARE(m_app->savedTopLevelNames(), (QStringList{"B", "C", "A", "D"}));
        QVERIFY(m_app->popoverIsOpen());
        QCOMPARE(m_watch->shown, QStringList());
    }

    // Both ways the contents cross-fade over the backdrop as the screen shows them, frame by frame of the
    // animations' clock: half-way both tabs show, and no pixel of the tab's content is lighter at any
    // moment than it is at rest on one tab or the other.
    void switchingTabsFadesOverTheBackdrop() {
        // Gives the scan below a listening port owned by this process, so the ports tab has
        // something to list.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        for (const QString &name : {QStringLiteral("api"), QStringLiteral("web"), QStringLiteral("docs")})
            m_app->addEnvironment(name);
        start();
        PortScanner *scanner = m_app->delegate()->portScanner();
        scanner->setHideSystemProcesses(false);
        QSignalSpy scanned(scanner, &PortScanner::portsChanged);
        scanner->scan();
        // The scan can take a while, so the test waits up to 15 seconds for portsChanged.
        QVERIFY(scanned.wait(15000));
        openFromIcon();
        AnimationClock clock;
        // Grabs the popover's rectangle from the screen, not from the widget, so the composited
        // result over the backdrop is what gets compared. RGB32 gives every grab the same pixel
        // format.
        const auto grab = [this] {
            const QRect window = popover()->geometry();
            return QGuiApplication::primaryScreen()
                ->grabWindow(0, window.x(), window.y(), window.width(), window.height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        // The first pass switches to the ports tab and the second switches back, which covers both
        // directions.
        for (const QString &tab : {QStringLiteral("portsTab"), QStringLiteral("environmentsTab")}) {
            // Stepping twice the fade duration and waiting for any fadingPicture to go means the
            // "before" grab shows a tab at rest.
            clock.step(2 * Fade::defaultDuration);
            QVERIFY(
                RealSession::waitFor([this] { return !popover()->findChild<QWidget *>("fadingPicture"); }));
            RealSession::settle();
            const auto *list = qobject_cast<ListContentView *>(content()->screenWidget());
            QVERIFY(list);
            // In popover coordinates, which match the grabs because each grab starts at the
            // popover's top-left corner.
            const QRect area(list->tabContent()->mapTo(popover(), QPoint()), list->tabContent()->size());
            const QImage before = grab();
            QVERIFY(RealSession::clickShown(*m_app, tab));
            QList<QImage> frames;
            // Frames are grabbed every 16 ms up to twice the fade duration; frame i shows time 16
            // * (i + 1).
            for (int at = 16; at <= 2 * Fade::defaultDuration; at += 16) {
                clock.step(16);
                RealSession::settle();
                frames.append(grab());
            }
            QVERIFY(
                RealSession::waitFor([this] { return !popover()->findChild<QWidget *>("fadingPicture"); }));
            RealSession::settle();
            const QImage after = grab();
            // Using that mapping, the frame at half the duration sits at index duration / 2 / 16 -
            // 1. For example, a duration of 160 gives 80 / 16 - 1 = 4, which is the frame at 80
            // ms.
            const QImage &halfWay = frames.at(Fade::defaultDuration / 2 / 16 - 1);
            RealSession::screenshot(QStringLiteral("tab-switch-to-") + tab + QStringLiteral("-half-way"),
                                    halfWay);
            // Without the popover's bottom edge and corners, drawn where the height changes.
            int height = std::min(before.height(), after.height());
            for (const QImage &frame : std::as_const(frames))
                height = std::min(height, frame.height());
            const QRect compared = area & QRect(0, 0, before.width(), height - 10);
            // At least 100 rows must remain, so that a cut-down area cannot pass by comparing
            // almost nothing.
            QVERIFY(compared.height() > 100);
            QVERIFY2(CrossFade::showsBoth(before, after, halfWay, compared), qPrintable(tab));
            // An empty string means no pixel in any frame was lighter than at rest; otherwise the
            // message reports what was found.
            const QString lighter = CrossFade::lighterThanAtRest(before, after, frames, compared);
            QVERIFY2(lighter.isEmpty(), qPrintable(tab + QLatin1Char(' ') + lighter));
        }
    }

    // The folder is opened with a click and dragged up the list by its row: the release that ends the
    // drag over the row, which the drag brought under the pointer, is no click on it.
    void anOpenFolderMovedUpStaysOpen() {
        m_app->addEnvironment(QStringLiteral("A"));
        m_app->addEnvironment(QStringLiteral("B"));
        const EnvironmentFolder tools = m_app->addFolder(QStringLiteral("Tools"));
        m_app->addEnvironment(QStringLiteral("lint"), tools.id);
        m_app->addEnvironment(QStringLiteral("docs"), tools.id);
        start();
        openFromIcon();
        // The folder is stored after A and B, as a single top-level entry named "Tools".
        QCOMPARE(m_app->savedTopLevelNames(), (QStringList{"A", "B", "Tools"}));
        // This click opens the folder; the wait below confirms that its members appear and that
        // its id is marked expanded.
        QVERIFY(RealSession::clickShown(*m_app, QStringLiteral("folderRowView")));
        QVERIFY(RealSession::waitFor([&] { return environmentRow(QStringLiteral("docs")) != nullptr; }));
        QVERIFY(content()->expandedFolderIds().contains(tools.id));
        // Once the members are in their places.
        QVERIFY(RealSession::waitFor([this] { return rowsSettled(); }));
        QWidget *folderRow = m_app->shownInPopover(QStringLiteral("folderRowView"));
        QWidget *a = environmentRow(QStringLiteral("A"));
        QVERIFY(folderRow && a);
        // Drops the folder row on A's centre; the saved order then puts Tools first.
        RealSession::drag(RealSession::centreOf(folderRow), RealSession::centreOf(a), 16);
        QVERIFY(RealSession::waitFor([&] {
            return m_app->savedTopLevelNames() == QStringList{"Tools", "A", "B"};
        }));
        RealSession::settle();
        // The folder is still expanded after the release, so the release did not toggle it.
        QVERIFY(content()->expandedFolderIds().contains(tools.id));
        QVERIFY(environmentRow(QStringLiteral("lint")) && environmentRow(QStringLiteral("docs")));
        QVERIFY(RealSession::waitFor([this] { return rowsSettled(); }));
        RealSession::screenshot(QStringLiteral("open-folder-moved-up"));
        QVERIFY(m_app->popoverIsOpen());
    }

    void hoverEndsWhenThePointerLeavesAfterRunAndStop() {
        // A command that keeps running for 60 seconds, so the Running status lasts long enough to
        // be seen before the stop.
        DevEnvironment server =
            m_app->addEnvironment(QStringLiteral("server"), std::nullopt, QStringLiteral("sleep 60"));
        // The working directory is set on the returned copy, and update() writes it back to the
        // store.
        server.workingDirectory = QDir::tempPath();
        store()->update(server);
        m_app->addEnvironment(QStringLiteral("worker"));
        start();
        openFromIcon();
        EnvironmentRowView *serverRow = environmentRow(QStringLiteral("server"));
        EnvironmentRowView *worker = environmentRow(QStringLiteral("worker"));
        QVERIFY(serverRow && worker);
        // The same row is used twice: the first pass runs it and the second stops it.
        for (const QString &button : {QStringLiteral("runButton"), QStringLiteral("stopButton")}) {
            RealSession::moveTo(RealSession::centreOf(serverRow));
            // The action buttons are looked for only after the row reports hovering.
            QVERIFY(RealSession::waitFor([&] { return serverRow->isHovering(); }));
            QWidget *action = serverRow->findChild<QWidget *>(button);
            // The button is looked up again on each poll, because it may not exist yet or may
            // change between the run and the stop.
            QVERIFY2(RealSession::waitFor([&] {
                         return (action = serverRow->findChild<QWidget *>(button)) && action->isVisible();
                     }),
                     qPrintable(button));
            RealSession::click(action);
            const RunStatus expected =
                button == QLatin1String("runButton") ? RunStatus::Running : RunStatus::Stopped;
            // "server" was added first, so environments().first() is its entry.
            QVERIFY(RealSession::waitFor([&] { return store()->environments().first().status == expected; }));
            // Over the other row: only that one shows its hover.
            RealSession::moveTo(RealSession::centreOf(worker));
            QVERIFY(RealSession::waitFor([&] { return worker->isHovering(); }));
            RealSession::settle();
            // After a settle, the server row must have dropped its hover, and its action bar must
            // be absent or hidden.
            QVERIFY2(!serverRow->isHovering(), qPrintable(button));
            const QWidget *bar = serverRow->findChild<QWidget *>(QStringLiteral("actionBar"));
            QVERIFY(!bar || !bar->isVisible());
        }
    }

    // Leaving a row, its action buttons fade out where they stood, as they faded in.
    void hoverControlsFadeOut() {
        m_app->addEnvironment(QStringLiteral("server"));
        m_app->addEnvironment(QStringLiteral("worker"));
        start();
        openFromIcon();
        EnvironmentRowView *server = environmentRow(QStringLiteral("server"));
        EnvironmentRowView *worker = environmentRow(QStringLiteral("worker"));
        QVERIFY(server && worker);
        AnimationClock clock;
        RealSession::moveTo(RealSession::centreOf(server));
        QVERIFY(RealSession::waitFor([&] { return server->isHovering(); }));
        // A full fade duration finishes the buttons' fade-in before the "shown" reading is taken.
        clock.step(Fade::defaultDuration);
        RealSession::settle();
        QWidget *bar = server->findChild<QWidget *>(QStringLiteral("actionBar"));
        QVERIFY(bar && bar->isVisible());
        // In global coordinates, because grabScreen covers the whole screen.
        const QRect place(bar->mapToGlobal(QPoint()), bar->size());
        // Sums the lightness over the bar's place. The final check expects this sum to fall as the
        // buttons fade, which relies on the buttons being lighter than whatever shows behind them.
        const auto inkThere = [&] {
            const QImage screen = RealSession::grabScreen();
            int ink = 0;
            for (int y = place.top(); y <= place.bottom(); ++y) {
                for (int x = place.left(); x <= place.right(); ++x)
                    ink += qGray(screen.pixel(x, y));
            }
            return ink;
        };
        const int shown = inkThere();
        RealSession::moveTo(RealSession::centreOf(worker));
        QVERIFY(RealSession::waitFor([&] { return worker->isHovering() && !server->isHovering(); }));
        RealSession::settle();
        // Read right after the pointer leaves, before the clock moves, so the fade-out has not
        // advanced yet.
        const int leaving = inkThere();
        clock.step(Fade::defaultDuration / 2);
        RealSession::settle();
        RealSession::screenshot(QStringLiteral("hover-fade-out-halfway"));
        const int halfway = inkThere();
        // The second half-step ends the fade; the wait then confirms that the server row's
        // fadingPicture is gone.
        clock.step(Fade::defaultDuration / 2);
        QVERIFY(RealSession::waitFor(
            [&] { return !server->findChild<QWidget *>(QStringLiteral("fadingPicture")); }));
        RealSession::settle();
        const int gone = inkThere();
        // Full when the pointer leaves, fainter half-way, gone at the end.
        QVERIFY2(shown > gone && leaving > halfway && halfway > gone,
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(shown).arg(leaving).arg(halfway).arg(gone)));
    }
};

// The test class is declared with Q_OBJECT in this .cpp, so its moc output is included at the end
// of the file.
TOLVIN_SESSION_TEST_MAIN(TestSessionPopoverNavigationAndList)
#include "tst_SessionPopoverNavigationAndList.moc"
