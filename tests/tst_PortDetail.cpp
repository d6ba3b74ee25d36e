/*
 * Qt tests for the port detail screen and its command section. A PortDetailView built from a
 * PortInfo and a PortScanner fills named child widgets that the tests look up by object name: grid
 * cells, a type badge, an icon key, and browser and kill buttons. PortCommandSection shows "Show
 * more" only past 80 graphemes and toggles on either a button or a text click. Its box eases to a
 * new height, with time advanced by hand through AnimationClock::step and posted layout requests
 * flushed explicitly. Kills go through a SignalRecorder sender swapped into the scanner, and the
 * view's callback counts each return.
 */
#include "AnimationClock.h"
#include "ListenerProcess.h"
#include "SignalRecorder.h"
#include "TestSandbox.h"

#include "Services/PortScanner.h"
#include "Views/Helpers/Capsule.h"
#include "Views/Helpers/ScreenScrollArea.h"
#include "Views/Helpers/UserTextLabel.h"
#include "Views/IconEditorView.h"
#include "Views/PortCommandSection.h"
#include "Views/PortDetailView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <csignal>
#include <memory>

namespace {

// Only port, pid and command vary between tests; the other fields stay fixed, so badge and grid
// expectations such as "Database" and "7u" hold in every test.
PortInfo entry(qint64 port, qint32 pid, const QString &command = QStringLiteral("postgres -D /var/db")) {
    PortInfo info;
    info.port = port;
    info.pid = pid;
    info.processName = QStringLiteral("postgres");
    info.address = QStringLiteral("[::1]");
    info.user = QStringLiteral("dev");
    info.command = command;
    info.fd = QStringLiteral("7u");
    info.processType = ProcessType::Database;
    return info;
}

// Finds the cell named "gridCell" plus the label, then its "value" QLabel; a missing cell yields
// an empty string, so the comparison fails instead of crashing.
QString cellValue(const PortDetailView &view, const char *label) {
    const auto *cell = view.findChild<QWidget *>(QStringLiteral("gridCell") + QLatin1String(label));
    return cell ? cell->findChild<QLabel *>(QStringLiteral("value"))->text() : QString();
}

} // namespace

class TestPortDetail : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showsTheEntry() {
        PortScanner scanner;
        PortDetailView view(entry(12345, 1234567), &scanner, [] {});
        view.resize(340, 440);
        view.show();
        QCOMPARE(view.findChild<QLabel *>(QStringLiteral("portText"))->text(), QStringLiteral("Port 12345"));
        const auto *badge = view.findChild<Capsule *>(QStringLiteral("typeBadge"));
        QCOMPARE(badge->text(), QStringLiteral("Database"));
        // The badge keeps its natural size and is not stretched by the header layout.
        QCOMPARE(badge->size(), badge->sizeHint());
        QCOMPARE(cellValue(view, "Port"), QStringLiteral("12345"));
        QCOMPARE(cellValue(view, "PID"), QStringLiteral("1234567"));
        QCOMPARE(cellValue(view, "Address"), QStringLiteral("[::1]"));
        QCOMPARE(cellValue(view, "User"), QStringLiteral("dev"));
        QCOMPARE(cellValue(view, "FD"), QStringLiteral("7u"));
        QCOMPARE(cellValue(view, "Type"), QStringLiteral("Database"));
        QCOMPARE(view.iconEditor()->rawKey(), QStringLiteral("postgres"));
        auto *browser = view.findChild<QAbstractButton *>(QStringLiteral("openInBrowserButton"));
        QVERIFY(browser);
        QCOMPARE(browser->text(), QStringLiteral("Open localhost:12345"));
        // Port 0 has no browser row.
        PortDetailView zero(entry(0, 5), &scanner, [] {});
        QVERIFY(!zero.findChild<QAbstractButton *>(QStringLiteral("openInBrowserButton")));
        // The kill button is still there for port 0.
        QVERIFY(zero.findChild<QAbstractButton *>(QStringLiteral("killProcessButton")));
    }

    // The limit counts graphemes, not UTF-16 units: the third row has 81 units (79 x, an e and a
    // combining accent) but reads as 80 characters, so it gets no button.
    void showMoreFromEightyOneCharacters_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("showMore");
        QTest::newRow("80") << QString(80, u'x') << false;
        QTest::newRow("81") << QString(81, u'x') << true;
        // One character as read: a letter with a combining accent.
        QTest::newRow("80 graphemes") << QString(79, u'x') + QStringLiteral("e\u0301") << false;
    }

    void showMoreFromEightyOneCharacters() {
        QFETCH(QString, command);
        QFETCH(bool, showMore);
        // Built alone, without a scanner, since the section needs only the command text.
        PortCommandSection section(command);
        section.resize(300, 200);
        section.show();
        auto *more = section.findChild<QPushButton *>(QStringLiteral("showMoreButton"));
        // The button exists only past the limit and is absent, not merely hidden, for short
        // commands.
        QCOMPARE(more != nullptr, showMore);
        if (more) {
            QCOMPARE(more->text(), QStringLiteral("Show more"));
            QTest::mouseClick(more, Qt::LeftButton);
            QVERIFY(section.isExpanded());
            QCOMPARE(more->text(), QStringLiteral("Show less"));
        }
        // A click on the text toggles too, whatever the length.
        const bool before = section.isExpanded();
        QTest::mouseClick(section.findChild<QLabel *>(QStringLiteral("commandText")), Qt::LeftButton);
        QCOMPARE(section.isExpanded(), !before);
    }

    // A click shows the command's new number of lines at once while its box eases to its new height over
    // 0.15 s (ease-out) and shows no more of them than it holds; "Show more"/"Show less" stays right under
    // the box in every frame, as the frame is drawn, before the screen's layout follows on a later turn.
    void commandBoxEasesToItsNewHeight_data() {
        QTest::addColumn<bool>("expanding");
        QTest::newRow("expanding") << true;
        QTest::newRow("collapsing") << false;
    }

    // The "from" height is the box at rest before the click, and "to" is the height its shown
    // lines need at the current width.
    void commandBoxEasesToItsNewHeight() {
        QFETCH(bool, expanding);
        AnimationClock clock;
        QWidget screen;
        auto *section =
            new PortCommandSection(QStringLiteral("node ") + QStringLiteral("--flag value ").repeated(30));
        auto *layout = new QVBoxLayout(&screen);
        layout->addWidget(section);
        layout->addStretch(1);
        screen.resize(300, 500);
        screen.show();
        // Each layout that changes asks its parent's to follow on a later turn.
        const auto settleLayout = [] {
            // Three passes let a request raised inside the section reach the outer screen layout,
            // each pass handling the requests the previous one posted.
            for (int turn = 0; turn < 3; ++turn)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        };
        settleLayout();
        auto *text = section->findChild<UserTextLabel *>(QStringLiteral("commandText"));
        auto *box = section->findChild<QWidget *>(QStringLiteral("commandBox"));
        auto *more = section->findChild<QPushButton *>(QStringLiteral("showMoreButton"));
        QCOMPARE(text->parentWidget(), box);
        // The label's offset inside the box is the padding kept above and below the text in every
        // frame.
        const int padding = text->y();
        QCOMPARE(padding, 8);
        const int collapsed = box->height();
        // Collapsing starts from an expanded box at rest: 200 ms is past the 0.15 s ease, and the
        // layout is settled before "from" is read.
        if (!expanding) {
            section->toggle();
            clock.step(200);
            settleLayout();
        }
        const int from = box->height();
        QTest::mouseClick(more, Qt::LeftButton);
        QCOMPARE(section->isExpanded(), expanding);
        // The line count changes at the click, not at the end of the ease; collapsed text shows 2
        // lines.
        const int lines = int(text->shownLines().size());
        QCOMPARE(lines == 2, !expanding);
        const int to = box->heightForWidth(box->width());
        // Expanding must grow by more than 40 px, and collapsing must return exactly to the first
        // collapsed height.
        QVERIFY(expanding ? to > from + 40 : to == collapsed && from > to + 40);
        QList<int> heights;
        // Ten frames at 16 ms steps, from 16 to 160 ms, cover the whole 150 ms ease.
        for (int elapsed = 16; elapsed <= 160; elapsed += 16) {
            clock.step(16);
            const auto frame = [&] {
                return QStringLiteral("frame at %1 ms: box %2, text %3, button at %4")
                    .arg(elapsed)
                    .arg(box->height())
                    .arg(text->height())
                    .arg(more->y());
            };
            // As the frame may be drawn, before the layouts above the section have followed, and after.
            for (const bool settled : {false, true}) {
                if (settled)
                    settleLayout();
                // The button belongs right below the box, one layout spacing down. Before settling
                // it may still sit lower, but never over the box.
                const int below = box->y() + box->height() + section->layout()->spacing();
                QVERIFY2(settled ? more->y() == below : more->y() >= below, qPrintable(frame()));
                // The text fills the box exactly, less the padding at top and bottom, so it never
                // shows more lines than the box holds.
                QVERIFY2(text->y() == padding && text->y() + text->height() == box->height() - padding,
                         qPrintable(frame()));
            }
            heights.append(box->height());
            QVERIFY2(text->shownLines().size() == lines, qPrintable(frame()));
            // Up to 80 ms the box is still strictly between its start and end heights, so the
            // change is not a jump.
            if (elapsed <= 80)
                QVERIFY2(std::min(from, to) < heights.last() && heights.last() < std::max(from, to),
                         qPrintable(frame()));
        }
        // Logs the frame heights to help when a tolerance check fails.
        qDebug() << (expanding ? "expanding" : "collapsing") << "from" << from << "box heights" << heights;
        // Heights move one way only: they never fall while expanding or rise while collapsing.
        for (qsizetype index = 1; index < heights.size(); ++index)
            QVERIFY(expanding ? heights.at(index) >= heights.at(index - 1)
                              : heights.at(index) <= heights.at(index - 1));
        // Eases out: by a third of the time the box has gone more than half its way.
        QVERIFY(std::abs(heights.at(2) - from) > std::abs(to - from) / 2);
        // At rest the box takes the height its lines need again.
        QCOMPARE(heights.last(), to);
        // Once at rest the box keeps no fixed height limits, so later layout changes can resize
        // it.
        QCOMPARE(box->maximumHeight(), QWIDGETSIZE_MAX);
        QCOMPARE(box->minimumHeight(), 0);
    }

    void copiesTheWholeCommand() {
        // 505 characters, far more than two collapsed lines of a 300 px section can show.
        const QString command = QStringLiteral("node ") + QString(500, u'a');
        PortCommandSection section(command);
        section.resize(300, 200);
        section.show();
        QVERIFY(!section.isExpanded());
        const QStringList shown =
            section.findChild<UserTextLabel *>(QStringLiteral("commandText"))->shownLines();
        QCOMPARE(shown.size(), 2);
        // The collapsed label shows only part of the command, so the clipboard check below proves
        // the copy uses the full text and not the shown lines.
        QVERIFY(shown.join(QString()).size() < command.size());
        QTest::mouseClick(section.findChild<QPushButton *>(QStringLiteral("copyCommandButton")),
                          Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), command);
    }

    // An expanded long command makes the screen scroll: the thin bar shows over the content's right edge,
    // and the grid keeps its place and width.
    void aLongCommandScrollsUnderTheThinBar() {
        AnimationClock clock;
        PortScanner scanner;
        PortDetailView view(
            entry(5432, 812, QStringLiteral("node ") + QStringLiteral("--flag value ").repeated(150)),
            &scanner, [] {});
        view.resize(340, 440);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const auto *grid = view.findChild<QWidget *>(QStringLiteral("portDetailGrid"));
        // The grid's rectangle in view coordinates, so that later moves or width changes show up
        // in the comparison.
        const QRect gridBefore(grid->mapTo(&view, QPoint(0, 0)), grid->size());
        auto *area = view.findChild<ScreenScrollArea *>();
        QVERIFY(area);
        QVERIFY(!area->overlayBar()->isVisible());
        QTest::mouseClick(view.findChild<QPushButton *>(QStringLiteral("showMoreButton")), Qt::LeftButton);
        // 300 ms is past the ease, so the expanded height is final.
        clock.step(300);
        // Polled, because the scroll range updates only once the layouts have followed on later
        // event turns.
        QTRY_VERIFY(area->overlayBar()->isVisible());
        QCOMPARE(area->overlayBar()->width(), 6);
        // The 6 px bar lies inside the viewport along its right edge, over the content, and takes
        // no width from the grid.
        QCOMPARE(area->overlayBar()->geometry().right(), area->viewport()->geometry().right());
        QCOMPARE(QRect(grid->mapTo(&view, QPoint(0, 0)), grid->size()), gridBefore);
        for (const QScrollBar *bar : view.findChildren<QScrollBar *>())
            QVERIFY(bar == area->overlayBar() || !bar->isVisible());
        // The bar scrolls the content.
        area->overlayBar()->setValue(area->overlayBar()->maximum());
        // Moving the overlay bar drives the area's own vertical bar to its maximum, and the
        // content, grid included, moves up.
        QVERIFY(area->verticalScrollBar()->maximum() > 0);
        QCOMPARE(area->verticalScrollBar()->value(), area->verticalScrollBar()->maximum());
        QVERIFY(grid->mapTo(&view, QPoint(0, 0)).y() < gridBefore.y());
    }

    void killsAndGoesBack_data() {
        QTest::addColumn<bool>("realProcess");
        QTest::newRow("listener") << true;
        QTest::newRow("pid 1") << false;
    }

    void killsAndGoesBack() {
        QFETCH(bool, realProcess);
        // The listener is started with two listening arguments; only its first port is used as the
        // target.
        auto listener = ListenerProcess::start(portListenerPath(), {"4:127.0.0.1", "4:127.0.0.1"});
        QVERIFY(listener);
        PortScanner scanner;
        scanner.scan();
        // Waits up to 20 s for the first scan so that the listener's port is in the list.
        QVERIFY(QTest::qWaitFor([&] { return !scanner.isScanning(); }, 20'000));
        SignalRecorder recorder;
        // From here the scanner's signals go to the recorder, so the test reads what was sent and
        // to which pid.
        scanner.setSignalSender(recorder.sender());
        PortInfo target;
        for (const PortInfo &port : scanner.ports()) {
            if (port.pid == listener->pid() && port.port == listener->ports().first())
                target = port;
        }
        QCOMPARE(target.pid, listener->pid());
        if (!realProcess)
            target.pid = 1;
        const QList<PortInfo> before = scanner.ports();
        int backs = 0;
        PortDetailView view(target, &scanner, [&] { ++backs; });
        view.show();
        QTest::mouseClick(view.findChild<QAbstractButton *>(QStringLiteral("killProcessButton")),
                          Qt::LeftButton);
        // The view calls its back callback exactly once, whether or not the kill went through.
        QCOMPARE(backs, 1);
        if (realProcess) {
            // The killed port leaves the scanner's list at once, without waiting for a rescan.
            QCOMPARE(scanner.ports().size(), before.size() - 1);
            QVERIFY(!scanner.ports().contains(target));
            // Two signals end up recorded for the listener, within 20 s.
            QTRY_COMPARE_WITH_TIMEOUT(recorder.sent().size(), 2, 20000);
        } else {
            // A refused kill leaves the list untouched and sends nothing.
            QCOMPARE(scanner.ports(), before);
            QCOMPARE(recorder.sent().size(), 0);
            // A kill asked for later: its SIGKILL, half a second on, comes after any the refused one had.
            scanner.killPort(before.first());
            QVERIFY(recorder.waitFor(before.first().pid, SIGKILL));
            QCOMPARE(recorder.sent(), (QList<std::pair<pid_t, int>>{{before.first().pid, SIGTERM},
                                                                    {before.first().pid, SIGKILL}}));
        }
    }
};

TOLVIN_TEST_MAIN(TestPortDetail)
#include "tst_PortDetail.moc"
