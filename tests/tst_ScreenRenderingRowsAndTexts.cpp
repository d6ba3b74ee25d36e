/*
 * Renders the environment list, hovered rows, the port detail, the delete alert and the ports
 * list, then checks how they draw their texts. Most tests fill the store in m_app, open a screen
 * through m_content, wait for it to settle and grab the popover into an image. They check key
 * labels for their ink colours and widgets for their bounds against the 340-pixel width, and check
 * whether long texts are wrapped or cut with an ellipsis. Hover and appear animations are driven
 * by stepping an AnimationClock before each grab.
 */
#include "AnimationClock.h"
#include "AppFixture.h"
#include "FakeTunnelClients.h"
#include "HeldProcess.h"
#include "ListenerProcess.h"
#include "ScreenImage.h"
#include "ScreenInk.h"
#include "ScreenRenderingFixture.h"
#include "TestRecords.h"
#include "TestSandbox.h"

#include "App/AppDelegate.h"
#include "App/Popover.h"
#include "Services/EnvironmentStore.h"
#include "Services/FaviconService.h"
#include "Services/PortScanner.h"
#include "Services/TunnelManager.h"
#include "Views/ContentView.h"
#include "Views/EnvironmentRowView.h"
#include "Views/EnvironmentsListView.h"
#include "Views/FolderRowView.h"
#include "Views/Helpers/ActionGridButton.h"
#include "Views/Helpers/ActionRow.h"
#include "Views/Helpers/Capsule.h"
#include "Views/Helpers/Colors.h"
#include "Views/Helpers/DetailRow.h"
#include "Views/Helpers/FormField.h"
#include "Views/Helpers/HoverRow.h"
#include "Views/Helpers/RowAction.h"
#include "Views/Helpers/ScreenScrollArea.h"
#include "Views/Helpers/SearchBar.h"
#include "Views/Helpers/Symbol.h"
#include "Views/Helpers/TabPickerView.h"
#include "Views/Helpers/UserTextLabel.h"
#include "Views/LazyRowStack.h"
#include "Views/MainPopoverSizing.h"
#include "Views/PortListView.h"
#include "Views/PortRowView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

// Registers PopoverScreen with Qt's meta-type system, so it can be held in a QVariant as test data
// or as a QSignalSpy argument.
Q_DECLARE_METATYPE(PopoverScreen)

using namespace ScreenInk;

// Uses the members it inherits from ScreenRenderingFixture, among them m_app, m_content,
// m_process, rowsSettled, save and portListenerPath.
class TestScreenRenderingRowsAndTexts : public ScreenRenderingFixture {
    Q_OBJECT

private Q_SLOTS:
    // The list with a running environment, a folder named with an "&", a name with markup and a long
    // command; the key texts are drawn in their colours.
    void rendersTheListWithItsTextsInTheirColours() {
        // The list gets three top-level environments and one, lab, filed in a folder whose name
        // holds an "&".
        EnvironmentStore *store = m_app->store();
        const EnvironmentFolder folder{QUuid::createUuid(), QStringLiteral("R&D")};
        store->addFolder(folder);
        // Builds and stores an environment whose directory is the projects path plus its name, and
        // returns the local copy; setRunning later uses that copy's id.
        const auto add = [&](const QString &name, const QString &command, std::optional<QUuid> folderId) {
            DevEnvironment environment;
            environment.name = name;
            environment.command = command;
            environment.workingDirectory = QStringLiteral("/home/dev/projects/") + name;
            environment.folderId = folderId;
            store->add(environment);
            return environment;
        };
        const DevEnvironment api = add(
            QStringLiteral("api"),
            QStringLiteral("npm run dev -- --port 3000 --host 0.0.0.0 --open --watch src --watch lib"), {});
        add(QStringLiteral("<b>big</b>"), QStringLiteral("cargo run"), {});
        add(QStringLiteral("docs"), QStringLiteral("mkdocs serve"), {});
        add(QStringLiteral("lab"), QStringLiteral("jupyter lab"), folder.id);
        // api is tied to the pid of the fixture's m_process, so the list shows it as running.
        store->setRunning(api.id, m_process->pid());
        // Waits until the popover has grown to the height the content view computes for the list
        // before grabbing.
        QTRY_COMPARE(m_app->popover()->height(), m_content->currentEnvListHeight(0, 0));
        auto *list = m_content->findChild<EnvironmentsListView *>();
        QVERIFY(list);
        QVERIFY(rowsSettled(list->rows()));
        // Flushes pending layout and paint events, so the grab shows the settled list.
        QCoreApplication::processEvents();
        QWidget *popover = m_app->popover();
        const QImage image = popover->grab().toImage();
        save(image, QStringLiteral("list-environments-filled"));

        const auto *running = list->findChild<QLabel *>(QStringLiteral("runningText"));
        QVERIFY(running && running->isVisible());
        const QColor green = inkOf(image, running, popover);
        QVERIFY2(isGreenInk(green), qPrintable(described(green)));
        const auto *count = list->findChild<QLabel *>(QStringLiteral("countText"));
        QVERIFY(count);
        // The count label uses the singular form for one environment: "1 env".
        QCOMPARE(count->text(), QStringLiteral("1 env"));
        const QColor countInk = inkOf(image, count, popover);
        QVERIFY2(isSecondaryInk(countInk), qPrintable(described(countInk)));
        const QList<EnvironmentRowView *> rows = list->findChildren<EnvironmentRowView *>();
        QVERIFY(!rows.isEmpty());
        // Every row that is built must draw its name in primary ink and its command in secondary
        // ink.
        for (const EnvironmentRowView *row : rows) {
            const QColor name = inkOf(image, row->findChild<QLabel *>(QStringLiteral("nameText")), popover);
            QVERIFY2(isPrimaryInk(name), qPrintable(described(name)));
            const QColor command =
                inkOf(image, row->findChild<QLabel *>(QStringLiteral("commandText")), popover);
            QVERIFY2(isSecondaryInk(command), qPrintable(described(command)));
        }
    }

    // Covers the four pairs of row kind and window kind: a top-level or a folder-member row, in
    // the popup or the window mode.
    void hoveredRowsStayInsideTheBorder_data() {
        QTest::addColumn<bool>("member");
        QTest::addColumn<bool>("window");
        QTest::newRow("top-level row, popup") << false << false;
        QTest::newRow("folder member, popup") << true << false;
        QTest::newRow("top-level row, window") << false << true;
        QTest::newRow("folder member, window") << true << true;
    }

    // A hovered row's fill stays off the popover's edge columns, where the popup draws its 1-pixel
    // border, and shows next to them.
    void hoveredRowsStayInsideTheBorder() {
        QFETCH(bool, member);
        QFETCH(bool, window);
        QWidget *popover = m_app->popover();
        // The mode is set before the environments are added, so the rows are built in the window
        // kind being tested.
        m_app->popover()->setMode(window ? Popover::Mode::Window : Popover::Mode::Popup);
        // A change of window kind hides the window; the list builds its rows only while it shows.
        popover->show();
        QVERIFY(QTest::qWaitForWindowExposed(popover));
        EnvironmentStore *store = m_app->store();
        const EnvironmentFolder folder{QUuid::createUuid(), QStringLiteral("Tools")};
        store->addFolder(folder);
        DevEnvironment api;
        api.name = QStringLiteral("api");
        api.command = QStringLiteral("npm run dev");
        store->add(api);
        DevEnvironment lab;
        lab.name = QStringLiteral("lab");
        lab.command = QStringLiteral("jupyter lab");
        lab.folderId = folder.id;
        store->add(lab);
        m_content->toggleExpand(folder.id);
        auto *list = m_content->findChild<EnvironmentsListView *>();
        QVERIFY(list);
        // Two rows are expected once the folder is expanded: api at the top level and lab inside
        // Tools.
        QTRY_COMPARE(list->findChildren<EnvironmentRowView *>().size(), 2);
        QVERIFY(rowsSettled(list->rows()));
        const QList<EnvironmentRowView *> rows = list->findChildren<EnvironmentRowView *>();
        // Picks lab for the member rows and api for the top-level rows, matching by id.
        const auto found = std::find_if(rows.cbegin(), rows.cend(), [&](const EnvironmentRowView *row) {
            return row->environment().id == (member ? lab.id : api.id);
        });
        QVERIFY(found != rows.cend());
        EnvironmentRowView *row = *found;

        // At a width of 340 the popup's border columns are image columns 0 and width - 1.
        QCOMPARE(popover->width(), 340);
        const QImage before = popover->grab().toImage();
        AnimationClock clock;
        // The clock is stepped 200 after hovering starts, so the hover fill is drawn by the time
        // of the second grab.
        row->setHovering(true);
        clock.step(200);
        const QImage after = popover->grab().toImage();
        save(after, QStringLiteral("hovered-row-") + (member ? "member" : "top-level") +
                        (window ? "-window" : "-popup"));

        // Logical points are scaled to image pixels: a row middle at y 100 with a ratio of 2 is
        // sampled on image row 200.
        const qreal ratio = after.devicePixelRatio();
        const QPoint rowLeft = row->mapTo(popover, QPoint(0, HoverRow::height / 2));
        const int y = qRound(rowLeft.y() * ratio);
        // Both edge columns must keep their colour on the row's line, so the hover fill never
        // covers the border.
        for (const int x : {0, after.width() - 1})
            QVERIFY2(after.pixel(x, y) == before.pixel(x, y),
                     qPrintable(QStringLiteral("column %1: %2 became %3")
                                    .arg(x)
                                    .arg(before.pixelColor(x, y).name(QColor::HexArgb),
                                         after.pixelColor(x, y).name(QColor::HexArgb))));
        // Two logical pixels inside the row's left edge and inside the popover's right edge the
        // pixel must change; for example, a row at x 8 with a ratio of 2 is probed at column 20.
        for (const int x : {qRound((rowLeft.x() + 2) * ratio), after.width() - 1 - qRound(2 * ratio)})
            QVERIFY2(after.pixel(x, y) != before.pixel(x, y), qPrintable(QStringLiteral("column %1").arg(x)));
    }

    // The detail of a port with a long command, a long IPv6 address and a long user name.
    void rendersThePortDetailWithLongValues() {
        // The command is a long prefix followed by one "--watch" option repeated twelve times,
        // which is far more than the detail shows collapsed.
        const PortInfo port = TestRecords::portWithLongValues(
            QStringLiteral("node"),
            QStringLiteral("/usr/local/bin/node /home/dev/projects/api/node_modules/.bin/vite "
                           "--port 54321 --host :: --config /home/dev/projects/api/vite.config.ts "
                           "--mode development --strictPort ") +
                QStringLiteral("--watch /home/dev/projects/api/src ").repeated(12),
            ProcessType::Development);
        m_content->navigate(PopoverScreen::portDetail(port), false);
        QTRY_COMPARE(m_content->slideOffset(), 0.0);
        // The port detail settles at a height of 440 before it is grabbed.
        QTRY_COMPARE(m_app->popover()->height(), 440);
        QCoreApplication::processEvents();
        QWidget *popover = m_app->popover();
        const QImage image = popover->grab().toImage();
        save(image, QStringLiteral("port-detail-long"));

        QWidget *screen = m_content->screenWidget();
        const QColor command =
            inkOf(image, screen->findChild<QLabel *>(QStringLiteral("commandText")), popover);
        QVERIFY2(isPrimaryInk(command), qPrintable(described(command)));
        // The address and user cells each show one line that ends in an ellipsis (U+2026) and fits
        // the label's width, drawn in primary ink.
        for (const char *cell : {"gridCellAddress", "gridCellUser"}) {
            auto *value =
                screen->findChild<QWidget *>(QLatin1String(cell))->findChild<UserTextLabel *>("value");
            QCOMPARE(value->shownLines().size(), 1);
            QVERIFY(value->shownLines().first().endsWith(QChar(0x2026)));
            QVERIFY(value->fontMetrics().horizontalAdvance(value->shownLines().first()) <= value->width());
            const QColor ink = inkOf(image, value, popover);
            QVERIFY2(isPrimaryInk(ink), qPrintable(described(ink)));
        }
        // Expanded, the command makes the screen scroll under the thin bar.
        screen->findChild<QPushButton *>(QStringLiteral("showMoreButton"))->click();
        QTRY_VERIFY(screen->findChild<ScreenScrollArea *>()->overlayBar()->isVisible());
        save(popover->grab().toImage(), QStringLiteral("port-detail-long-expanded"));
    }

    // One row for each screen that shows user text; each tag also names the saved image.
    void keepsLongUserTextInsideThePopover_data() {
        QTest::addColumn<QString>("screen");
        QTest::newRow("long-list") << "list";
        QTest::newRow("long-detail") << "detail";
        QTest::newRow("long-detail-alert") << "detail-alert";
        QTest::newRow("long-form") << "form";
        QTest::newRow("long-folder-form") << "folder-form";
        QTest::newRow("long-folders-list") << "folders-list";
        QTest::newRow("long-port-detail") << "port-detail";
    }

    // Names, commands, directories and folder names of 300 characters without a space: every screen
    // stays 340 wide with everything on it inside that width, and the texts are wrapped or cut.
    void keepsLongUserTextInsideThePopover() {
        QFETCH(QString, screen);
        // A 38-letter word repeated eight times gives 304 letters, cut to 300 with no space for a
        // line to break at.
        const QString unbroken =
            QStringLiteral("acmestorefrontfrontenddevserverstaging").repeated(8).left(300);
        QWidget *popover = m_app->popover();
        // The popover is shown first, since the list builds its rows only while it is shown.
        popover->show();
        QVERIFY(QTest::qWaitForWindowExposed(popover));
        EnvironmentStore *store = m_app->store();
        const EnvironmentFolder folder{QUuid::createUuid(), QStringLiteral("folder") + unbroken};
        store->addFolder(folder);
        DevEnvironment top;
        top.name = unbroken;
        top.command = QStringLiteral("/usr/bin/") + unbroken;
        top.workingDirectory = QStringLiteral("/home/dev/") + unbroken;
        top.ide = IDEType::VSCode;
        top.port = 3000;
        store->add(top);
        // top is marked running, and member copies top's fields under a new id and a longer name
        // inside the folder.
        store->setRunning(top.id, m_process->pid());
        DevEnvironment member = top;
        member.id = QUuid::createUuid();
        member.name = QStringLiteral("member") + unbroken;
        member.folderId = folder.id;
        store->add(member);
        // The port is used only by the port-detail screen and carries the long text in its process
        // name, user and command.
        PortInfo port;
        port.port = 3000;
        port.pid = 812;
        port.fd = QStringLiteral("7u");
        port.processName = unbroken;
        port.user = unbroken;
        port.command = QStringLiteral("/usr/bin/") + unbroken;

        if (screen == "list") {
            m_content->toggleExpand(folder.id);
        } else if (screen.startsWith("detail")) {
            m_content->navigate(PopoverScreen::detail(top), false);
        } else if (screen == "form") {
            m_content->navigate(PopoverScreen::form(FormMode::edit(member)), false);
        } else if (screen == "folder-form") {
            m_content->navigate(PopoverScreen::folderForm(FolderFormMode::edit(folder)), false);
        } else if (screen == "folders-list") {
            m_content->navigate(PopoverScreen::foldersList(), false);
        } else {
            m_content->navigate(PopoverScreen::portDetail(port), false);
        }
        QTRY_COMPARE(m_content->slideOffset(), 0.0);
        QWidget *shown = m_content->screenWidget();
        if (screen == "list") {
            auto *list = m_content->findChild<EnvironmentsListView *>();
            QVERIFY(list);
            // The expanded list must build both rows, top and member, before any bounds are
            // checked.
            QTRY_COMPARE(list->findChildren<EnvironmentRowView *>().size(), 2);
            QVERIFY(rowsSettled(list->rows()));
        }
        if (screen == "detail-alert") {
            shown->findChild<QAbstractButton *>(QStringLiteral("deleteButton"))->click();
            QTRY_VERIFY(shown->findChild<QWidget *>(QStringLiteral("alertTitle"))->isVisible());
        }
        QCoreApplication::processEvents();
        save(popover->grab().toImage(), QString::fromLatin1(QTest::currentDataTag()));

        QCOMPARE(popover->width(), 340);
        QCOMPARE(shown->width(), 340);
        // Every visible descendant that is not a window must lie within columns 0 to 339 of the
        // screen; windows are skipped because they are placed on their own.
        for (const QWidget *child : shown->findChildren<QWidget *>()) {
            if (!child->isVisibleTo(shown) || child->isWindow())
                continue;
            const QRect place(child->mapTo(shown, QPoint(0, 0)), child->size());
            QVERIFY2(place.left() >= 0 && place.right() < 340,
                     qPrintable(
                         QStringLiteral("%1 %2 at %3..%4")
                             .arg(QString::fromLatin1(child->metaObject()->className()), child->objectName())
                             .arg(place.left())
                             .arg(place.right())));
        }
        int longTexts = 0;
        // A label counts as a long text when its text holds the word's first 40 letters; it must
        // either wrap onto more than one line or end in an ellipsis, and each line must fit the
        // label's contents.
        for (const UserTextLabel *label : shown->findChildren<UserTextLabel *>()) {
            if (!label->isVisibleTo(shown) || !label->text().contains(unbroken.left(40)))
                continue;
            ++longTexts;
            const QStringList lines = label->shownLines();
            QVERIFY2(lines.size() > 1 || lines.first().endsWith(QChar(0x2026)),
                     qPrintable(label->objectName()));
            for (const QString &line : lines)
                QVERIFY(label->fontMetrics().horizontalAdvance(line) <= label->contentsRect().width());
        }
        // The folder form may show no such label, while every other screen must show at least one.
        QVERIFY(longTexts >= (screen == "folder-form" ? 0 : 1));

        // Copying still takes the whole text.
        if (screen == "detail") {
            shown->findChild<QAbstractButton *>(QStringLiteral("copyPathCell"))->click();
            QCOMPARE(QGuiApplication::clipboard()->text(), top.workingDirectory);
        } else if (screen == "port-detail") {
            shown->findChild<QAbstractButton *>(QStringLiteral("copyCommandButton"))->click();
            QCOMPARE(QGuiApplication::clipboard()->text(), port.command);
        }
        // top is set back to stopped at the end of each data row.
        store->setStopped(top.id);
    }

    // A name with markup is shown as written in the delete alert's title.
    void rendersTheDeleteAlertWithTheNameAsWritten() {
        DevEnvironment big;
        big.name = QStringLiteral("<b>big</b>");
        big.command = QStringLiteral("cargo run");
        big.workingDirectory = QStringLiteral("/srv/big");
        m_app->store()->add(big);
        m_content->navigate(PopoverScreen::detail(big), false);
        QTRY_COMPARE(m_content->slideOffset(), 0.0);
        m_content->screenWidget()->findChild<QAbstractButton *>(QStringLiteral("deleteButton"))->click();
        auto *title = m_content->screenWidget()->findChild<QLabel *>(QStringLiteral("alertTitle"));
        QVERIFY(title);
        QTRY_VERIFY(title->isVisible());
        QCoreApplication::processEvents();
        save(m_app->popover()->grab().toImage(), QStringLiteral("detail-delete-alert"));
        // The title keeps the tags as literal characters inside the quotes.
        QCOMPARE(title->text(), QStringLiteral("Delete \"<b>big</b>\"?"));
        // The ink is as wide as the literal text: markup drawn as rich text would lose its tags.
        QImage ink(title->size(), QImage::Format_ARGB32_Premultiplied);
        ink.fill(Qt::transparent);
        title->render(&ink, QPoint(), QRegion(), QWidget::DrawChildren);
        // left starts at the width and right at -1; every pixel with any alpha narrows the two to
        // the ink's outer columns.
        int left = ink.width();
        int right = -1;
        for (int y = 0; y < ink.height(); ++y)
            for (int x = 0; x < ink.width(); ++x)
                if (qAlpha(ink.pixel(x, y)) > 0) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
        const int advance = title->fontMetrics().horizontalAdvance(title->text());
        // The ink's width must be within 4 pixels of the literal text's advance; rich text would
        // draw only "big" and come out far narrower.
        QVERIFY2(qAbs(right - left + 1 - advance) <= 4,
                 qPrintable(QStringLiteral("%1 against %2").arg(right - left + 1).arg(advance)));
    }

    void rendersThePortsListWithRows() {
        // Starts a helper listener process, so the scan finds at least one port of the test's own.
        const auto listener = ListenerProcess::start(portListenerPath(), {"4:127.0.0.1", "4:127.0.0.1"});
        QVERIFY(listener);
        PortScanner scanner;
        scanner.scan();
        // Waits up to 20 seconds for the scan to finish before the view reads its results.
        QVERIFY(QTest::qWaitFor([&] { return !scanner.isScanning(); }, 20'000));
        AnimationClock clock;
        // The callback does nothing, so a row being chosen has no effect here.
        PortListView view(&scanner, [](const PortInfo &) {});
        Colors::applyDarkPalette(&view);
        view.resize(340, 440);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Stepping the clock by the appear duration lets the rows finish appearing before they are
        // read.
        clock.step(LazyRowStack::appearDuration);
        const QList<QWidget *> rows = view.rows()->builtWidgets();
        QVERIFY(!rows.isEmpty());
        rows.first()->findChild<PortRowView *>()->setHovering(true);
        clock.step(200); // the kill button fades in
        // Renders over an 80%-opaque black ground, so the translucent list is judged over dark as
        // the popover shows it.
        QImage image(view.size() * view.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            QColor backdrop(Qt::black);
            backdrop.setAlphaF(0.8f);
            painter.fillRect(image.rect(), backdrop);
        }
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        save(image, QStringLiteral("ports-rows"));
        // Port, process and process id in their colours, on every row shown whole: the machine's other
        // listeners can fill the list, and the last row is then cut off by the list's bottom edge.
        const QWidget *viewport = view.rows()->viewport();
        QList<const QWidget *> shown;
        // Only rows whose rectangle lies fully inside the viewport are checked; a row cut off at
        // the bottom edge would give a partial ink sample.
        for (const QWidget *row : rows) {
            if (viewport->rect().contains(QRect(row->mapTo(viewport, QPoint(0, 0)), row->size())))
                shown.append(row);
        }
        QVERIFY(!shown.isEmpty());
        for (const QWidget *row : shown) {
            const auto *portRow = row->findChild<PortRowView *>();
            const QColor port = inkOf(image, portRow->findChild<QLabel *>(QStringLiteral("portText")), &view);
            QVERIFY2(isPrimaryInk(port), qPrintable(described(port)));
            for (const char *name : {"processNameText", "pidText"}) {
                const QColor ink = inkOf(image, portRow->findChild<QLabel *>(QLatin1String(name)), &view);
                QVERIFY2(isSecondaryInk(ink), qPrintable(QLatin1String(name) + ' ' + described(ink)));
            }
        }
    }
};

TOLVIN_TEST_MAIN(TestScreenRenderingRowsAndTexts)
#include "tst_ScreenRenderingRowsAndTexts.moc"
