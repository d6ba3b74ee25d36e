/*
 * Tests that drive the running application through a real X session: RealSession moves the
 * pointer, clicks and types, and each case then checks what the popover shows, where it sits and
 * whether it stays open. The cases add environments or folders through m_app first, then call
 * start() and openFromIcon() before any click, because the popover's widgets exist only once it is
 * open. Two helpers read /proc to find a started program and the session, controlling terminal and
 * standard input of that process. Scope guards put back process-wide state (the application font,
 * environment variables, standard input, the desktop launcher) also when a case fails early.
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

Q_DECLARE_METATYPE(PopoverScreen::Kind)

namespace {

// The running instance of the program; 0 when none runs.
pid_t runningInstance(const QString &program) {
    // Walks /proc and returns the first entry whose exe link resolves to the program's canonical
    // path; with several instances, directory order decides which one is found.
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() ==
            QFileInfo(program).canonicalFilePath())
            return pid_t(pid.toInt());
    }
    return 0;
}

// The session, the controlling terminal and the standard input of a process, as "SESSION TERMINAL INPUT".
QByteArray terminalOf(pid_t pid) {
    // The stat file's second field is the name in parentheses, which may hold spaces or ')', so
    // the fields are taken after the last ')'.
    const QString folder = QStringLiteral("/proc/%1").arg(pid);
    const QByteArray stat = TestSandbox::readFile(folder + QStringLiteral("/stat"));
    // Fields 4 and 5 after the name: the session and the controlling terminal.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // For "1234 (a b) S 1 1234 1234 34816", the text after ") " splits into S, 1, 1234, 1234,
    // 34816; index 3 gives session 1234 and index 4 gives terminal 34816. value() yields an empty
    // field when stat is shorter.
    return fields.value(3) + ' ' + fields.value(4) + ' ' +
           QFile::encodeName(QFileInfo(folder + QStringLiteral("/fd/0")).symLinkTarget());
}

} // namespace

// Session cases on the popover's in-place dialogs, tooltips, hover, the keyboard and the width it
// keeps with long text.
class TestSessionPopoverDialogsAndKeys : public SessionPopoverFixture {
    Q_OBJECT

private Q_SLOTS:
    // The icon editor opens and closes inside the open popover with its move from the top edge: half-way
    // it shows the lower part of itself in a place half open, the environment's name below it moved by just
    // that much; no window of its own shows and the popover stays open.
    void iconEditorMovesInAndOutInThePopover() {
        m_app->addEnvironment(QStringLiteral("api"));
        start();
        openFromIcon();
        QVERIFY(RealSession::clickShown(*m_app, QStringLiteral("environmentRow")));
        QTRY_COMPARE(content()->screen().kind(), PopoverScreen::Kind::Detail);
        QVERIFY(RealSession::waitFor([this] { return content()->slideOffset() == 0; }));
        RealSession::settle();
        QWidget *name = m_app->shownInPopover(QStringLiteral("detailName"));
        QVERIFY(name);
        // The name's height in popover coordinates with no editor shown; every later position is
        // measured against it.
        const int nameAtRest = name->mapTo(popover(), QPoint()).y();
        // The clock is stepped by hand, so the 32 ms frame below is the same on each run.
        AnimationClock clock;
        const auto editor = [this] { return popover()->findChild<QWidget *>(QStringLiteral("iconEditor")); };
        QList<int> placesHalfWay;
        // The same icon button is clicked twice: the first pass opens the editor, the second
        // closes it again.
        for (const QString &step : {QStringLiteral("opening"), QStringLiteral("closing")}) {
            QVERIFY(RealSession::clickShown(*m_app, QStringLiteral("iconButton")));
            QVERIFY(editor()->isVisible());
            clock.step(32);
            RealSession::settle();
            RealSession::screenshot(QStringLiteral("icon-editor-") + step + QStringLiteral("-32ms"));
            // The editor's height at 32 ms is the room it takes; the name must be pushed down by
            // exactly that many pixels.
            const int place = editor()->height();
            placesHalfWay.append(place);
            QCOMPARE(name->mapTo(popover(), QPoint()).y(), nameAtRest + place);
            // Stepping a full fade duration ends the move, after which the popover must still be
            // open.
            clock.step(Fade::defaultDuration);
            RealSession::settle();
            QVERIFY2(m_app->popoverIsOpen(), qPrintable(step));
        }
        QVERIFY(!editor()->isVisible());
        QCOMPARE(name->mapTo(popover(), QPoint()).y(), nameAtRest);
        QCOMPARE(m_watch->shown, QStringList());
        const int full = popover()->findChild<QWidget *>(QStringLiteral("iconEditorContent"))->height();
        qDebug() << "place at 32 ms, opening and closing:" << placesHalfWay << "of" << full;
        // Both half-way heights must lie strictly between 0 and the full content height, so the 32
        // ms frame is truly part-way through either move.
        for (const int place : placesHalfWay)
            QVERIFY(place > 0 && place < full);
    }

    // A row action's tooltip shows in the popover's dark palette, with its text light on it.
    void tooltipsShowInThePopoversPalette() {
        m_app->addEnvironment(QStringLiteral("server"));
        start();
        openFromIcon();
        EnvironmentRowView *row = environmentRow(QStringLiteral("server"));
        QVERIFY(row);
        RealSession::moveTo(RealSession::centreOf(row));
        QWidget *action = nullptr;
        // The Run button is looked up only once the row is hovered, since it is found and visible
        // only from then on.
        QVERIFY(RealSession::waitFor([&] {
            return (action = row->findChild<QWidget *>(QStringLiteral("runButton"))) && action->isVisible();
        }));
        RealSession::moveTo(RealSession::centreOf(action));
        QWidget *tip = nullptr;
        QVERIFY(RealSession::waitFor([&] {
            const QWidgetList windows = QApplication::topLevelWidgets();
            // The tooltip is a top-level QTipLabel, Qt's own tooltip class, so it is found among
            // top-level widgets by its class name.
            const auto found = std::find_if(windows.cbegin(), windows.cend(), [](const QWidget *window) {
                return window->inherits("QTipLabel") && window->isVisible();
            });
            tip = found == windows.cend() ? nullptr : *found;
            return tip != nullptr;
        }));
        RealSession::settle();
        const QImage shown =
            RealSession::grabScreen().copy(QRect(tip->mapToGlobal(QPoint(0, 0)), tip->size()));
        RealSession::screenshot(QStringLiteral("tooltip"));
        QVERIFY(!shown.isNull());
        // Inside its one-pixel frame the tip is dark; its text is the lightest of it.
        const QColor background = shown.pixelColor(2, shown.height() / 2);
        QVERIFY2(background.lightness() < 80, qPrintable(background.name()));
        int lightest = 0;
        // Every pixel is scanned for the lightest one, which is the text's colour.
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                lightest = qMax(lightest, shown.pixelColor(x, y).lightness());
        QVERIFY2(lightest > 195, qPrintable(QString::number(lightest)));
    }

    void hoverEndsUnderAClosedAlert_data() {
        QTest::addColumn<QString>("to");
        // An empty target means the header: the pointer goes 12 pixels below the popover's top, at
        // its middle, and no cell should hover.
        QTest::newRow("the header") << QString();
        QTest::newRow("another cell") << QStringLiteral("copyPathCell");
        QTest::newRow("the Run button") << QStringLiteral("runButton");
        QTest::newRow("out of the popover") << QStringLiteral("outside");
    }

    void hoverEndsUnderAClosedAlert() {
        QFETCH(QString, to);
        m_app->addEnvironment(QStringLiteral("api"));
        start();
        openFromIcon();
        QVERIFY(RealSession::clickShown(*m_app, QStringLiteral("environmentRow")));
        QVERIFY(RealSession::clickShown(*m_app, QStringLiteral("deleteButton")));
        QWidget *cancel = nullptr;
        QVERIFY(RealSession::waitFor(
            [&] { return (cancel = m_app->shownInPopover(QStringLiteral("alertCancelButton"))); }));
        const QPoint over = RealSession::centreOf(cancel);
        // Cancel closes the alert while the pointer is still over the cell that lay under Cancel.
        RealSession::click(over);
        QVERIFY(RealSession::waitFor([&] { return !m_app->shownInPopover(QStringLiteral("alertOverlay")); }));
        // The pointer moves straight on from Cancel, off the cell that lay under it.
        const QWidget *target = to.isEmpty() ? nullptr : m_app->shownInPopover(to);
        if (to == QLatin1String("outside"))
            RealSession::moveTo(popover()->frameGeometry().bottomLeft() + QPoint(-40, 40));
        else
            RealSession::moveTo(target ? RealSession::centreOf(target)
                                       : popover()->mapToGlobal(QPoint(popover()->width() / 2, 12)));
        RealSession::settle();
        const QList<HoverButton *> cells = popover()->findChildren<HoverButton *>();
        // Every visible cell must hover only if it is the target; with no target, no cell may stay
        // hovering.
        for (const HoverButton *cell : cells) {
            if (cell->isVisible())
                QVERIFY2(cell->isHovering() == (cell == target), qPrintable(cell->objectName()));
        }
    }

    void escapeOnAnAlertCancelsIt() {
        m_app->addEnvironment(QStringLiteral("api"));
        start();
        openFromIcon();
        QVERIFY(RealSession::clickShown(*m_app, QStringLiteral("environmentRow")));
        QVERIFY(RealSession::clickShown(*m_app, QStringLiteral("deleteButton")));
        QVERIFY(RealSession::waitFor(
            [&] { return m_app->shownInPopover(QStringLiteral("alertOverlay")) != nullptr; }));
        // The first Escape only dismisses the alert: the detail screen stays and the store still
        // holds its one environment, so the delete did not happen.
        RealSession::key(Qt::Key_Escape);
        QVERIFY(RealSession::waitFor([&] { return !m_app->shownInPopover(QStringLiteral("alertOverlay")); }));
        QVERIFY(m_app->popoverIsOpen());
        QCOMPARE(content()->screen().kind(), PopoverScreen::Kind::Detail);
        QCOMPARE(store()->environments().size(), 1);
        // The next Escape closes the popover, and it reopens without the alert.
        RealSession::key(Qt::Key_Escape);
        QVERIFY(RealSession::waitFor([this] { return m_app->popoverIsClosed(); }));
        openFromIcon();
        QVERIFY(!m_app->shownInPopover(QStringLiteral("alertOverlay")));
    }

    // A change that cannot be saved (a full disk) is told in the open popover; OK ends the notice and the
    // popover stays open on its screen.
    void failedSaveNoticeEndsWithOk() {
        DevEnvironment api = m_app->addEnvironment(QStringLiteral("api"));
        start();
        openFromIcon();
        api.name = QStringLiteral("renamed");
        {
            // The limit lasts only for this block, so only this update fails to save and later
            // writes run without it.
            const FileSizeLimit limit(64);
            store()->update(api);
        }
        QWidget *ok = nullptr;
        QVERIFY(RealSession::waitFor(
            [&] { return (ok = m_app->shownInPopover(QStringLiteral("alertOkButton"))); }));
        QCOMPARE(content()->findChild<AlertOverlay *>()->title(), QStringLiteral("The change was not saved"));
        RealSession::click(RealSession::centreOf(ok));
        QVERIFY(RealSession::waitFor([&] { return !m_app->shownInPopover(QStringLiteral("alertOverlay")); }));
        QVERIFY(m_app->popoverIsOpen());
        // After OK the popover shows the list screen.
        QCOMPARE(content()->screen().kind(), PopoverScreen::Kind::List);
    }

    // With a desktop font taller than DejaVu Sans (the screens fit in it, tst_ScreenFit), Tab goes from
    // text field to text field of the form only, and the form stays where it is.
    void tabStaysOnTheFormsFieldsInNotoSans() {
        const QFont desktopFont = QApplication::font();
        const auto restoreFont = qScopeGuard([&] { QApplication::setFont(desktopFont); });
        // If Noto Sans is missing, Qt substitutes another family, which the check below catches
        // and skips on.
        QApplication::setFont(QFont(QStringLiteral("Noto Sans"), 11));
        if (QFontInfo(QApplication::font()).family() != QLatin1String("Noto Sans"))
            QSKIP("Noto Sans, which the case draws in, is not installed");
        m_app->addFolder(QStringLiteral("Backend"));
        for (const char *name : {"api", "web", "worker", "docs"})
            m_app->addEnvironment(QLatin1String(name));
        start();
        openFromIcon();
        // The form is opened only once the list rows have settled.
        QVERIFY(RealSession::waitFor([this] { return rowsSettled(); }));

        QVERIFY(RealSession::clickShown(*m_app, QStringLiteral("addButton")));
        QVERIFY(RealSession::waitFor([this] {
            return content()->screen().kind() == PopoverScreen::Kind::Form && content()->slideOffset() == 0;
        }));
        RealSession::settle();
        const auto *form =
            qobject_cast<const QAbstractScrollArea *>(m_app->shownInPopover(QStringLiteral("formScroll")));
        QVERIFY(form);
        RealSession::screenshot(QStringLiteral("noto-sans-form"));
        QSet<const QWidget *> stops;
        // Eight presses are twice the four fields, so the cycle must wrap around; each stop has to
        // be a QLineEdit.
        for (int press = 0; press < 8; ++press) {
            RealSession::key(Qt::Key_Tab);
            RealSession::settle();
            const QWidget *focus = QApplication::focusWidget();
            QVERIFY2(qobject_cast<const QLineEdit *>(focus),
                     focus ? focus->metaObject()->className() : "no focus");
            stops.insert(focus);
        }
        // Name, command, directory and port.
        QCOMPARE(stops.size(), 4);
        // The form must not have scrolled while focus moved through it.
        QCOMPARE(form->verticalScrollBar()->value(), 0);
    }

    void theTerminalGetsTheKeys() {
        const QString log = TestSandbox::makeFolder(QStringLiteral("terminal")) + QStringLiteral("/keys");
        qputenv("TOLVIN_KEY_LOG", QFile::encodeName(log));
        // The system's launcher starts the test's own terminal.
        const QByteArray refusingTerminal = qgetenv("TERMINAL");
        qputenv("TERMINAL", TOLVIN_KEY_WINDOW);
        DesktopLauncher::setCurrent(nullptr);
        const auto refuseAgain = qScopeGuard([&] {
            TestSandbox::refuseDesktopPrograms();
            qputenv("TERMINAL", refusingTerminal);
        });
        // The test's standard input stands for the terminal it was started from: a pipe, whatever it was.
        int pipeEnds[2];
        // The pipe's read end replaces standard input, so a process that kept the test's input
        // would hold this pipe and not /dev/null.
        QCOMPARE(pipe(pipeEnds), 0);
        // The test's own standard input is kept so the guard can restore it and then close all
        // three descriptors.
        const int ownInput = dup(STDIN_FILENO);
        dup2(pipeEnds[0], STDIN_FILENO);
        const auto restoreInput = qScopeGuard([&] {
            dup2(ownInput, STDIN_FILENO);
            for (const int fd : {ownInput, pipeEnds[0], pipeEnds[1]})
                close(fd);
        });
        // The stand-in ends with the case, also one that fails before its Ctrl+C.
        const auto endTerminal = qScopeGuard([] {
            if (const pid_t pid = runningInstance(QStringLiteral(TOLVIN_KEY_WINDOW)))
                ::kill(pid, SIGKILL);
        });
        // In a folder that exists, so that the terminal opens there.
        DevEnvironment api = m_app->addEnvironment(QStringLiteral("api"));
        api.workingDirectory = QDir::tempPath();
        store()->update(api);
        start();
        openFromIcon();
        EnvironmentRowView *row = environmentRow(QStringLiteral("api"));
        RealSession::moveTo(RealSession::centreOf(row));
        QWidget *terminal = nullptr;
        QVERIFY(RealSession::waitFor(
            [&] { return (terminal = row->findChild<QWidget *>(QStringLiteral("terminalButton"))); }));
        RealSession::click(terminal);
        QVERIFY(RealSession::waitFor([&] { return TestSandbox::readFile(log).startsWith("ready\n"); }));
        QVERIFY(m_app->popoverIsClosed());
        // It runs on its own: in a session of its own, without a controlling terminal, and it reads
        // nothing of the terminal the application was started from.
        const pid_t standIn = runningInstance(QStringLiteral(TOLVIN_KEY_WINDOW));
        QVERIFY(standIn);
        const QList<QByteArray> terminalState = terminalOf(standIn).split(' ');
        QCOMPARE(terminalState.size(), 3);
        QVERIFY(terminalState.at(0).toLongLong() != getsid(0));
        QCOMPARE(terminalState.at(1), QByteArray("0"));
        QCOMPARE(terminalState.at(2), QByteArray("/dev/null"));
        RealSession::moveTo(QPoint(200, 500));
        RealSession::type(QStringLiteral("ls"));
        RealSession::key(Qt::Key_C, Qt::ControlModifier);
        // Each typed key lands on its own line after "ready", and Ctrl+C is logged as ^C.
        QVERIFY2(RealSession::waitFor([&] { return TestSandbox::readFile(log) == "ready\nl\ns\n^C\n"; }),
                 TestSandbox::readFile(log).constData());
    }

    void searchWithAnExpandedFolderShowsFullRows() {
        const EnvironmentFolder clients = m_app->addFolder(QStringLiteral("Clients"));
        m_app->addEnvironment(QStringLiteral("billing"), clients.id);
        for (const QString &name : {QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")})
            m_app->addEnvironment(name);
        start();
        openFromIcon();
        // Expanding the folder builds the member's row under it.
        content()->toggleExpand(clients.id);
        EnvironmentRowView *member = nullptr;
        QVERIFY(RealSession::waitFor([&] { return (member = environmentRow(QStringLiteral("billing"))); }));
        // Below its expanded folder the member shows its command alone.
        QVERIFY(!member->findChild<QWidget *>(QStringLiteral("nameText")));
        QVERIFY(RealSession::clickShown(*m_app, QStringLiteral("searchField")));
        RealSession::type(QStringLiteral("bill"));
        auto *list = content()->findChild<EnvironmentsListView *>();
        // The search is done when exactly one entry is left and it is billing.
        QVERIFY(RealSession::waitFor([&] {
            return list->entries().size() == 1 &&
                   list->model().environment(list->entries().first()).name == "billing";
        }));
        // The first built row of the result list holds the result's row view.
        const auto *result = list->rows()->widgetAt(0)->findChild<EnvironmentRowView *>();
        QVERIFY(result);
        // A search result is the full row, with the name the user searched for.
        QVERIFY(result->findChild<QWidget *>(QStringLiteral("nameText")));
    }

    // Long names, commands and directories without a space: the popover shows 340 wide on the screen
    // on the list, the detail screen and the form, with everything on each screen inside it.
    void longNamesKeepThePopoverItsWidth() {
        // The 38-character word repeated 8 times gives 304 characters, cut to 300, with no space
        // for wrapping to break at.
        const QString unbroken =
            QStringLiteral("acmestorefrontfrontenddevserverstaging").repeated(8).left(300);
        const EnvironmentFolder folder = m_app->addFolder(QStringLiteral("folder") + unbroken);
        m_app->addEnvironment(QStringLiteral("member") + unbroken, folder.id,
                              QStringLiteral("/usr/bin/") + unbroken);
        m_app->addEnvironment(unbroken, std::nullopt, QStringLiteral("/usr/bin/") + unbroken);
        start();
        openFromIcon();
        // QCOMPARE and QVERIFY2 inside the lambda return only from the lambda, so the callers
        // check currentTestFailed() before going on.
        const auto checkWidth = [this](const QString &name) {
            RealSession::waitFor([this] { return content()->slideOffset() == 0; });
            RealSession::settle();
            RealSession::screenshot(QStringLiteral("long-") + name);
            QCOMPARE(popover()->frameGeometry().width(), 340);
            QWidget *screen = content()->screenWidget();
            QCOMPARE(screen->width(), 340);
            for (const QWidget *child : screen->findChildren<QWidget *>()) {
                // Hidden children and separate windows are skipped; only what the screen shows
                // inside the popover has to fit in 340 pixels.
                if (!child->isVisibleTo(screen) || child->isWindow())
                    continue;
                const int left = child->mapTo(screen, QPoint(0, 0)).x();
                QVERIFY2(left >= 0 && left + child->width() <= 340,
                         qPrintable(name + ' ' + child->objectName() + ' ' + QString::number(left) + '+' +
                                    QString::number(child->width())));
            }
        };
        content()->toggleExpand(folder.id);
        QVERIFY(RealSession::waitFor([&] { return environmentRow(QStringLiteral("member") + unbroken); }));
        const LazyRowStack *rows = content()->findChild<EnvironmentsListView *>()->rows();
        // The widths are measured only once no built row carries a graphics effect anymore.
        QVERIFY(RealSession::waitFor([rows] {
            const QList<QWidget *> built = rows->builtWidgets();
            return std::none_of(built.cbegin(), built.cend(),
                                [](const QWidget *row) { return row->graphicsEffect() != nullptr; });
        }));
        checkWidth(QStringLiteral("list"));
        if (QTest::currentTestFailed())
            return;
        // A click on the top-level environment with the long name opens its detail screen.
        RealSession::click(environmentRow(unbroken));
        QVERIFY(RealSession::waitFor(
            [this] { return content()->screen().kind() == PopoverScreen::Kind::Detail; }));
        checkWidth(QStringLiteral("detail"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(RealSession::clickShown(*m_app, QStringLiteral("editButton")));
        QVERIFY(
            RealSession::waitFor([this] { return content()->screen().kind() == PopoverScreen::Kind::Form; }));
        checkWidth(QStringLiteral("form"));
        // After all three screens the popover is still open and no window of its own has shown.
        QVERIFY(m_app->popoverIsOpen());
        QCOMPARE(m_watch->shown, QStringList());
    }
};

TOLVIN_SESSION_TEST_MAIN(TestSessionPopoverDialogsAndKeys)
#include "tst_SessionPopoverDialogsAndKeys.moc"
