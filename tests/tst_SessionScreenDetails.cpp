#include "AppFixture.h"
#include "FileSizeLimit.h"
#include "RealSession.h"
#include "ScreenInk.h"
#include "ScrollBarPaints.h"

#include "App/AppDelegate.h"
#include "App/Popover.h"
#include "Platform/WindowCompositing.h"
#include "Services/EnvironmentStore.h"
#include "Services/PortScanner.h"
#include "Views/ContentView.h"
#include "Views/Helpers/ClippedOpacityEffect.h"
#include "Views/Helpers/UserTextLabel.h"
#include "Views/LazyRowStack.h"
#include "Views/MainPopoverSizing.h"
#include "Views/PortCommandSection.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTcpServer>

#include "SessionDisplay.h"
#include <X11/Xlib.h>

#include <atomic>
#include <memory>
#include <thread>

Q_DECLARE_METATYPE(PopoverScreen)

namespace {

// A port whose command takes four lines of the detail screen.
PortInfo portWithALongCommand() {
    return {
        5173,
        4242,
        QStringLiteral("node"),
        QStringLiteral("*"),
        QStringLiteral("typist"),
        QStringLiteral("node /srv/app/node_modules/.bin/vite --host 127.0.0.1 --port 5173 --strictPort "
                       "--config /srv/app/vite.config.typescript.mjs --mode development --clearScreen false"),
        QStringLiteral("23u"),
        ProcessType::Development};
}

// Counts the paints of the scroll bar of a list (by the list's object name) while it lives.
// At each paint of a list's rows, the rows drawn cut: by the bottom of the list's view, or by their place
// while they move in or out.
class CutRows : public QObject {
public:
    explicit CutRows(LazyRowStack *rows)
        : m_rows(rows) {
        rows->viewport()->installEventFilter(this);
    }
    const QStringList &seen() const { return m_seen; }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() != QEvent::Paint)
            return false;
        const QWidget *view = m_rows->viewport();
        for (const QWidget *row : m_rows->builtWidgets()) {
            if (!row->isVisible())
                continue;
            if (row->y() < view->height() && row->geometry().bottom() >= view->height())
                m_seen.append(
                    QStringLiteral("a row at %1 of a view %2 high").arg(row->y()).arg(view->height()));
            const auto *effect = qobject_cast<const ClippedOpacityEffect *>(row->graphicsEffect());
            if (effect && effect->clip() != row->rect())
                m_seen.append(
                    QStringLiteral("a row at %1 cut to %2 rows").arg(row->y()).arg(effect->clip().height()));
        }
        return false;
    }

private:
    LazyRowStack *m_rows;
    QStringList m_seen;
};

// What the X server shows of an area, picture after picture, taken on a connection and a thread of their
// own while the test's thread runs the application: the frames between two of its requests too.
class ScreenFrames {
public:
    explicit ScreenFrames(const QRect &area)
        : m_area(area)
        , m_thread([this] { record(); }) {}
    ~ScreenFrames() { stop(); }

    QList<QImage> stop() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_frames;
    }

private:
    void record() {
        Display *display = XOpenDisplay(nullptr);
        while (display && !m_stop) {
            const QImage frame = RealSession::grab(display, m_area);
            if (frame.isNull())
                break;
            m_frames.append(frame);
        }
        if (display)
            XCloseDisplay(display);
    }

    QRect m_area;
    std::atomic<bool> m_stop{false};
    QList<QImage> m_frames;
    std::thread m_thread;
};

} // namespace

// What the popover's screens show and how they take the keyboard, in a real X session: the alerts take
// the keys from the screen beneath, small captions keep their descenders, the lists keep their insets, a
// click on the port's command leaves nothing selected.
class TestSessionScreenDetails : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> m_app;

    Popover *popover() const { return m_app->popover(); }
    ContentView *content() const { return m_app->content(); }

    // Starts the application unless it runs and opens the popover from the tray icon, at rest.
    void open() {
        if (!content())
            m_app->start();
        const QRect icon = RealSession::trayIconGeometry(m_app->delegate()->statusBarItem());
        QVERIFY(!icon.isEmpty());
        RealSession::click(icon.center());
        QVERIFY(RealSession::waitFor([this] { return popover()->isShown() && popover()->isVisible(); }));
        RealSession::settle();
    }

    // The shown widget of that name in the popover, once the screen has come to rest; null when none
    // shows.
    QWidget *shownAtRest(const QString &name) const {
        QWidget *found = nullptr;
        RealSession::waitFor([&] {
            found = nullptr;
            const QList<QWidget *> widgets = popover()->findChildren<QWidget *>(name);
            for (QWidget *widget : widgets) {
                if (widget->isVisible())
                    found = widget;
            }
            return found && content()->slideOffset() == 0;
        });
        return found;
    }

    // The row of the list that shows the name (of an environment or a folder).
    static QWidget *rowNamed(const LazyRowStack *rows, const QString &name) {
        for (QWidget *row : rows->builtWidgets()) {
            const QList<QLabel *> labels = row->findChildren<QLabel *>();
            if (std::any_of(labels.cbegin(), labels.cend(),
                            [&](const QLabel *label) { return label->text() == name; }))
                return row;
        }
        return nullptr;
    }

    bool alertShows() const {
        const QList<QWidget *> alerts = popover()->findChildren<QWidget *>(QStringLiteral("alertOverlay"));
        return std::any_of(alerts.cbegin(), alerts.cend(),
                           [](const QWidget *alert) { return alert->isVisible(); });
    }

private Q_SLOTS:
    void init() { m_app = std::make_unique<AppFixture>(); }

    void cleanup() {
        RealSession::screenshotIfFailed();
        m_app.reset();
        RealSession::moveTo(QPoint(5, 790));
    }

    // A change that cannot be saved is told while the user types into the search field: the notice takes
    // the keys, Tab stays on its button, Return ends it, and the field has the keyboard again.
    void aNoticeTakesTheKeyboardUntilReturn() {
        DevEnvironment api = m_app->addEnvironment(QStringLiteral("api"));
        for (const char *name : {"web", "worker", "docs"})
            m_app->addEnvironment(QString::fromLatin1(name));
        open();
        auto *field = qobject_cast<QLineEdit *>(shownAtRest(QStringLiteral("searchField")));
        QVERIFY(field);
        RealSession::click(field);
        RealSession::type(QStringLiteral("a"));
        QVERIFY(RealSession::waitFor([&] { return field->text() == QLatin1String("a"); }));
        api.name = QStringLiteral("renamed");
        {
            const FileSizeLimit limit(64);
            m_app->store()->update(api);
        }
        QWidget *ok = shownAtRest(QStringLiteral("alertOkButton"));
        QVERIFY(ok);
        QVERIFY(RealSession::waitFor([&] { return ok->hasFocus(); }));
        RealSession::type(QStringLiteral("pi"));
        RealSession::key(Qt::Key_Tab);
        RealSession::settle();
        RealSession::screenshot(QStringLiteral("notice-has-the-keyboard"));
        QCOMPARE(field->text(), QStringLiteral("a"));
        QVERIFY(ok->hasFocus());
        RealSession::key(Qt::Key_Return);
        QVERIFY(RealSession::waitFor([this] { return !alertShows(); }));
        QVERIFY(popover()->isVisible());
        RealSession::type(QStringLiteral("p"));
        QVERIFY(RealSession::waitFor([&] { return field->text() == QLatin1String("ap"); }));
    }

    void theDeleteAlertAnswersTheKeyboard_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("Return answers Cancel") << QList<int>{Qt::Key_Return} << false;
        QTest::newRow("Tab, then Return answers Delete") << QList<int>{Qt::Key_Tab, Qt::Key_Return} << true;
        QTest::newRow("Shift+Tab goes round to Delete") << QList<int>{Qt::Key_Backtab, Qt::Key_Space} << true;
        QTest::newRow("two Tabs come back to Cancel")
            << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return} << false;
        QTest::newRow("a letter does nothing, Escape cancels")
            << QList<int>{Qt::Key_D, Qt::Key_Escape} << false;
    }

    void theDeleteAlertAnswersTheKeyboard() {
        QFETCH(QList<int>, keys);
        QFETCH(bool, deleted);
        m_app->addEnvironment(QStringLiteral("api"));
        open();
        RealSession::click(shownAtRest(QStringLiteral("environmentRow")));
        RealSession::click(shownAtRest(QStringLiteral("deleteButton")));
        QWidget *cancel = shownAtRest(QStringLiteral("alertCancelButton"));
        QVERIFY(cancel);
        QVERIFY(RealSession::waitFor([&] { return cancel->hasFocus(); }));
        // The button that has the keyboard shows it: Cancel looks otherwise once Tab has moved on.
        const QRect cancelArea(cancel->mapToGlobal(QPoint()), cancel->size());
        RealSession::settle();
        const QImage withKeyboard = RealSession::grabScreen().copy(cancelArea);
        RealSession::key(Qt::Key_Tab);
        QVERIFY(RealSession::waitFor([&] { return !cancel->hasFocus(); }));
        RealSession::settle();
        RealSession::screenshot(QStringLiteral("delete-alert-on-delete"));
        QVERIFY(RealSession::grabScreen().copy(cancelArea) != withKeyboard);
        RealSession::key(Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY(RealSession::waitFor([&] { return cancel->hasFocus(); }));
        RealSession::settle();
        RealSession::screenshot(QStringLiteral("delete-alert-on-cancel"));
        for (const int key : std::as_const(keys)) {
            if (key == Qt::Key_Backtab)
                RealSession::key(Qt::Key_Tab, Qt::ShiftModifier);
            else
                RealSession::key(Qt::Key(key));
            RealSession::settle();
        }
        QVERIFY(RealSession::waitFor([this] { return !alertShows(); }));
        QCOMPARE(m_app->store()->environments().isEmpty(), deleted);
        QVERIFY(RealSession::waitFor([&] {
            return content()->screen().kind() ==
                   (deleted ? PopoverScreen::Kind::List : PopoverScreen::Kind::Detail);
        }));
        QVERIFY(popover()->isVisible());
    }

    // A click on the command shown whole collapses it, and the click selects nothing in the lines that
    // remain.
    void aClickOnTheExpandedCommandSelectsNothing() {
        open();
        content()->navigate(PopoverScreen::portDetail(portWithALongCommand()), false);
        auto *text = qobject_cast<UserTextLabel *>(shownAtRest(QStringLiteral("commandText")));
        QVERIFY(text);
        auto *section = qobject_cast<PortCommandSection *>(text->parentWidget()->parentWidget());
        QVERIFY(section);
        RealSession::click(text);
        QVERIFY(RealSession::waitFor([&] { return section->isExpanded() && text->shownLines().size() > 2; }));
        // The box has eased to the height of all the lines.
        QVERIFY(RealSession::waitFor([&] { return text->height() == text->heightForWidth(text->width()); }));
        RealSession::settle();
        // On the last line, below what the two collapsed lines hold.
        RealSession::click(text->mapToGlobal(QPoint(text->width() / 2, text->height() - 4)));
        QVERIFY(RealSession::waitFor([&] { return !section->isExpanded(); }));
        RealSession::settle();
        RealSession::screenshot(QStringLiteral("command-collapsed-by-a-click"));
        QVERIFY(!text->hasSelectedText());
    }

    void rowsStayWholeWhileTheListChanges_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("action");
        QTest::newRow("delete the first environment") << "a"
                                                      << "Delete";
        QTest::newRow("delete the last environment") << "c"
                                                     << "Delete";
        QTest::newRow("duplicate an environment") << "b"
                                                  << "Duplicate";
        QTest::newRow("delete a folder") << "Clients"
                                         << "Delete";
        QTest::newRow("open a folder") << "Clients" << QString();
    }

    // A row's menu action or a folder's opening changes the popover's height and the list: no frame on
    // the way shows a row cut by the popover's bottom.
    void rowsStayWholeWhileTheListChanges() {
        QFETCH(QString, row);
        QFETCH(QString, action);
        for (const char *name : {"a", "b", "c"})
            m_app->addEnvironment(QString::fromLatin1(name));
        const EnvironmentFolder clients = m_app->addFolder(QStringLiteral("Clients"));
        for (const char *name : {"m", "n"})
            m_app->addEnvironment(QString::fromLatin1(name), clients.id);
        open();
        auto *rows = qobject_cast<LazyRowStack *>(shownAtRest(QStringLiteral("environmentRows")));
        QVERIFY(rows);
        QWidget *target = rowNamed(rows, row);
        QVERIFY(target);
        const CutRows cut(rows);
        if (action.isEmpty()) {
            RealSession::click(target);
        } else {
            RealSession::click(target, Qt::RightButton);
            QVERIFY(RealSession::chooseFromMenu(action));
        }
        QVERIFY(RealSession::waitFor([&] {
            const QList<QWidget *> built = rows->builtWidgets();
            return popover()->contentSize().height() == content()->currentScreenHeight() &&
                   std::none_of(built.cbegin(), built.cend(),
                                [](const QWidget *each) { return each->graphicsEffect(); });
        }));
        RealSession::settle();
        QVERIFY2(cut.seen().isEmpty(), qPrintable(cut.seen().join(QStringLiteral(", "))));
    }

    void aDeletedRowLeavesNoFrameOfTheOldList_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("compositor");
        QTest::newRow("the first of six") << "a" << false;
        QTest::newRow("the fourth of six") << "d" << false;
        QTest::newRow("the first of six, composited") << "a" << true;
        QTest::newRow("the fourth of six, composited") << "d" << true;
    }

    // Deleting a row from its menu shortens the popover: the screen never shows the list as it was, cut
    // at the popover's new bottom edge (the last row's top at the edge).
    void aDeletedRowLeavesNoFrameOfTheOldList() {
        QFETCH(QString, row);
        QFETCH(bool, compositor);
        pid_t compositorPid = 0;
        const auto stopCompositor = qScopeGuard([&] {
            if (compositorPid)
                RealSession::stopProgram(compositorPid);
            QVERIFY(RealSession::waitFor([] { return !WindowCompositing::isActive(); }));
        });
        if (compositor) {
            compositorPid = RealSession::startProgram({"xcompmgr"});
            QVERIFY(RealSession::waitFor([] { return WindowCompositing::isActive(); }));
        }
        for (const char *name : {"a", "b", "c", "d", "e", "f"})
            m_app->addEnvironment(QString::fromLatin1(name));
        open();
        auto *rows = qobject_cast<LazyRowStack *>(shownAtRest(QStringLiteral("environmentRows")));
        QVERIFY(rows);
        QWidget *target = rowNamed(rows, row);
        QVERIFY(target);
        const QRect before(popover()->mapToGlobal(QPoint()), popover()->size());
        const int newBottom = before.bottom() - MainPopoverSizing::rowHeight;
        // The popover's bottom padding and edge once it is short (no row's hover reaches them), and a row's
        // height below the edge.
        const QRect bottomBand(before.left(), newBottom - 7, before.width(), 8);
        const QRect belowEdge(before.left(), newBottom + 1, before.width(), MainPopoverSizing::rowHeight - 2);
        RealSession::click(target, Qt::RightButton);
        QVERIFY(RealSession::waitFor([] { return QApplication::activePopupWidget() != nullptr; }));
        RealSession::settle();
        // Both areas, from the popover's new bottom padding down.
        const QRect recorded(before.left(), bottomBand.top(), before.width(),
                             belowEdge.bottom() - bottomBand.top() + 1);
        const QImage first = RealSession::grabScreen().copy(recorded);
        ScreenFrames recording(recorded);
        QVERIFY(RealSession::chooseFromMenu(QStringLiteral("Delete")));
        // Off the rows, which would show their hover from some frame on.
        RealSession::moveTo(before.bottomRight() + QPoint(40, 40));
        QVERIFY(RealSession::waitFor(
            [&] { return popover()->height() == before.height() - MainPopoverSizing::rowHeight; }));
        RealSession::settle();
        const QList<QImage> frames = recording.stop();
        QVERIFY(frames.size() > 2);
        const QRect band(0, 0, recorded.width(), bottomBand.height());
        const QRect below(0, belowEdge.top() - recorded.top(), recorded.width(), belowEdge.height());
        QVERIFY(frames.first().copy(band) == first.copy(band));
        for (qsizetype index = 0; index < frames.size(); ++index) {
            const QImage &frame = frames.at(index);
            // The old rows at the new edge only while the popover still stands below it.
            const bool oldRowsCut =
                frame.copy(band) == first.copy(band) && frame.copy(below) != first.copy(below);
            if (oldRowsCut)
                RealSession::screenshot(QStringLiteral("deleted-row-frame-%1").arg(index), frame);
            QVERIFY2(!oldRowsCut, qPrintable(QStringLiteral("frame %1 of %2").arg(index).arg(frames.size())));
        }
    }

    void portsShowNoScrollBarWhileThePopoverGrows_data() {
        QTest::addColumn<bool>("scannedFirst");
        QTest::newRow("ports scanned before the switch") << true;
        QTest::newRow("ports scanned after the switch") << false;
    }

    // The first switch to the ports tab after a start, with more ports than the environments tab's height
    // holds: the popover grows to them, and no frame shows the list's scroll bar on the way.
    void portsShowNoScrollBarWhileThePopoverGrows() {
        QFETCH(bool, scannedFirst);
        std::vector<std::unique_ptr<QTcpServer>> servers;
        for (int count = 0; count < 6; ++count) {
            servers.push_back(std::make_unique<QTcpServer>());
            QVERIFY(servers.back()->listen(QHostAddress::LocalHost));
        }
        m_app->start();
        PortScanner *scanner = m_app->delegate()->portScanner();
        scanner->setHideSystemProcesses(false);
        if (scannedFirst) {
            scanner->scan();
            QVERIFY(RealSession::waitFor([&] { return scanner->filteredPorts().size() >= 6; }));
        }
        open();
        const ScrollBarPaints paints(QStringLiteral("portRows"));
        RealSession::click(shownAtRest(QStringLiteral("portsTab")));
        QVERIFY(RealSession::waitFor([&] { return scanner->filteredPorts().size() >= 6; }));
        QVERIFY(RealSession::waitFor([&] { return shownAtRest(QStringLiteral("portRows")) != nullptr; }));
        // At rest at the rule's height for the ports.
        QVERIFY(RealSession::waitFor(
            [&] { return popover()->contentSize().height() == content()->currentScreenHeight(); }));
        RealSession::settle();
        RealSession::screenshot(QStringLiteral("ports-first-switch"));
        // More listening ports on the machine than the popover shows at rest: the bar is due, and shows.
        const auto *rows = qobject_cast<LazyRowStack *>(shownAtRest(QStringLiteral("portRows")));
        if (rows->contentHeight() > rows->viewport()->height() + LazyRowStack::hiddenOverflow)
            QVERIFY(rows->verticalScrollBar()->isVisible());
        else
            QCOMPARE(paints.count(), 0);
    }

    void listsKeepTheirInsets_data() {
        QTest::addColumn<QString>("list");
        QTest::newRow("environments") << QStringLiteral("environmentRows");
        QTest::newRow("ports") << QStringLiteral("portRows");
        QTest::newRow("folders") << QStringLiteral("folderRows");
    }

    // The first row's icon starts 14 from the popover's left edge, and the divider under the row runs
    // from 14 to 14 short of the right edge, as on the screens without a list.
    void listsKeepTheirInsets() {
        QFETCH(QString, list);
        QTcpServer servers[2];
        for (QTcpServer &server : servers)
            QVERIFY(server.listen(QHostAddress::LocalHost));
        for (const char *name : {"api", "web"})
            m_app->addEnvironment(QString::fromLatin1(name));
        for (const char *name : {"Clients", "Tools"})
            m_app->addFolder(QString::fromLatin1(name));
        if (list == QLatin1String("portRows")) {
            m_app->start();
            PortScanner *scanner = m_app->delegate()->portScanner();
            scanner->setHideSystemProcesses(false);
            scanner->scan();
            QVERIFY(RealSession::waitFor([&] { return scanner->filteredPorts().size() >= 2; }));
        }
        open();
        if (list == QLatin1String("portRows"))
            RealSession::click(shownAtRest(QStringLiteral("portsTab")));
        if (list == QLatin1String("folderRows"))
            content()->navigate(PopoverScreen::foldersList(), false);
        auto *rows = qobject_cast<LazyRowStack *>(shownAtRest(list));
        QVERIFY(rows);
        // The tab's cross-fade over and the popover at the list's height.
        QVERIFY(RealSession::waitFor([&] {
            // The popover takes at least 200.
            return rows->builtWidgets().size() >= 2 && !popover()->findChild<QWidget *>("fadingPicture") &&
                   popover()->contentSize().height() == std::max(200, content()->currentScreenHeight());
        }));
        RealSession::moveTo(popover()->frameGeometry().bottomRight() + QPoint(40, 40));
        RealSession::settle();
        QWidget *first = rows->widgetAt(0);
        QVERIFY(first);
        const QImage screenImage = RealSession::grabScreen();
        const QImage image = ScreenInk::flattened(
            screenImage.copy(QRect(popover()->mapToGlobal(QPoint()), popover()->size())));
        const QRect row(first->mapTo(popover(), QPoint()), first->size());
        // The list's right edge: the popover's, or the scroll bar's where the machine's ports overflow it.
        const int right = rows->viewport()->mapTo(popover(), QPoint(rows->viewport()->width() - 1, 0)).x();
        // The columns of ink in the row's band and on the divider's line, inside the popover's edge.
        const auto inkColumns = [&](const QRect &area) {
            const QRgb backdrop = image.pixel(2, area.top());
            QList<int> columns;
            for (int x = 2; x < right - 1; ++x) {
                for (int y = area.top(); y <= area.bottom(); ++y) {
                    const QRgb pixel = image.pixel(x, y);
                    if (std::abs(qGray(pixel) - qGray(backdrop)) > 8) {
                        columns.append(x);
                        break;
                    }
                }
            }
            return columns;
        };
        RealSession::screenshot(QStringLiteral("insets-") + list, screenImage);
        const QList<int> icon = inkColumns(row);
        QVERIFY(!icon.isEmpty());
        QCOMPARE(icon.first(), 14);
        const QList<int> divider = inkColumns(QRect(0, row.bottom() + 1, popover()->width(), 1));
        QVERIFY(!divider.isEmpty());
        QCOMPARE(divider.first(), 14);
        QCOMPARE(divider.last(), right - 14);
        QCOMPARE(int(divider.size()), right - 27);
    }

    void smallTextKeepsItsDescendersInNotoSans_data() {
        QTest::addColumn<PopoverScreen>("screen");
        QTest::addColumn<QString>("text");
        QTest::newRow("the port grid's Type caption")
            << PopoverScreen::portDetail(portWithALongCommand()) << "Type";
        QTest::newRow("the command's Copy button")
            << PopoverScreen::portDetail(portWithALongCommand()) << "Copy";
        QTest::newRow("the settings' about line") << PopoverScreen::settings() << "Dev Environment Manager";
    }

    // With Noto Sans as the desktop's font, whose descenders reach lower than other faces' at 10 pixels,
    // the screen shows as many rows of ink as QPainter draws for the same text.
    void smallTextKeepsItsDescendersInNotoSans() {
        QFETCH(PopoverScreen, screen);
        QFETCH(QString, text);
        const QFont desktopFont = QApplication::font();
        const auto restoreFont = qScopeGuard([&] { QApplication::setFont(desktopFont); });
        QApplication::setFont(QFont(QStringLiteral("Noto Sans"), 11));
        QCOMPARE(QFontInfo(QApplication::font()).family(), QStringLiteral("Noto Sans"));
        open();
        content()->navigate(screen, false);
        QLabel *label = nullptr;
        QVERIFY(RealSession::waitFor([&] {
            const QList<QLabel *> labels = content()->screenWidget()->findChildren<QLabel *>();
            for (QLabel *each : labels) {
                if (each->isVisible() && each->text().startsWith(text))
                    label = each;
            }
            return label && content()->slideOffset() == 0;
        }));
        RealSession::settle();
        const QImage screenImage = RealSession::grabScreen();
        RealSession::screenshot(QStringLiteral("noto-") + QString(QTest::currentDataTag()).replace(' ', '-'),
                                screenImage);
        const QImage image = ScreenInk::flattened(
            screenImage.copy(QRect(popover()->mapToGlobal(QPoint()), popover()->size())));
        // The label's own columns and rows, as the screen shows them.
        const QRect band(label->mapTo(popover(), QPoint()),
                         QSize(label->fontMetrics().horizontalAdvance(label->text()), label->height()));
        const QColor ink = ScreenInk::inkOf(image, label, popover());
        const QImage whole =
            ScreenInk::drawnWhole(label->text(), label->font(), ink, image.pixelColor(band.topLeft()));
        QCOMPARE(ScreenInk::inkRows(image, band), ScreenInk::inkRows(whole, whole.rect()));
    }
};

TOLVIN_SESSION_TEST_MAIN(TestSessionScreenDetails)
#include "tst_SessionScreenDetails.moc"
