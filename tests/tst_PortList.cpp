/*
 * Tests the port list screen, its rows and the process icons, largely against real scans of
 * listener child processes. initTestCase writes a custom icon into the favicon storage and starts
 * three listeners that stay up for the whole class; the tests find them again by process id and
 * port number. Most tests run a PortScanner scan to its end, build a PortListView over that
 * scanner, and inspect child widgets by object name. Kill tests install a SignalRecorder as the
 * scanner's signal sender and check the order of SIGTERM and SIGKILL. Row animations are driven by
 * an AnimationClock stepped in milliseconds.
 */
#include "AnimationClock.h"
#include "ListenerProcess.h"
#include "PortScans.h"
#include "SignalRecorder.h"
#include "TestSandbox.h"

#include "App/AppDelegate.h"
#include "App/Popover.h"
#include "Services/FaviconService.h"
#include "Services/PortScanner.h"
#include "Views/Helpers/Capsule.h"
#include "Views/Helpers/SearchBar.h"
#include "Views/LazyRowStack.h"
#include "Views/MainPopoverSizing.h"
#include "Views/PortEmptyState.h"
#include "Views/PortListView.h"
#include "Views/PortRowView.h"
#include "Views/ProcessIconView.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

#include <csignal>
#include <memory>

namespace {

PortInfo record(qint64 port, qint32 pid, const QString &name, const QString &user,
                const QString &address = QStringLiteral("*"), const QString &command = QString()) {
    PortInfo info;
    info.port = port;
    info.pid = pid;
    info.processName = name;
    info.user = user;
    info.address = address;
    info.command = command.isEmpty() ? name : command;
    info.fd = QStringLiteral("3u");
    return info;
}

// Text of the count capsule in the list's header.
QString badge(const PortListView &view) {
    return view.findChild<Capsule *>(QStringLiteral("portCount"))->text();
}

// Uses isVisibleTo(window) rather than isVisible, so a child counts as shown when it would appear
// inside its window; a child that is missing counts as hidden.
bool shows(const QWidget *parent, const char *name) {
    const auto *child = parent->findChild<QWidget *>(QLatin1String(name));
    return child && child->isVisibleTo(parent->window());
}

// Rounded so that it can be compared exactly with the integer heights from MainPopoverSizing.
int popoverHeight(const AppDelegate &delegate) {
    return qRound(delegate.popover()->contentSize().height());
}

// The widget must already carry an opacity effect, as the row's kill button and chevron do.
qreal opacityOf(QWidget *widget) {
    return static_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect())->opacity();
}

} // namespace

// Lets QTest::addColumn and QFETCH carry lists of port numbers.
Q_DECLARE_METATYPE(QList<qint64>)

class TestPortList : public QObject {
    Q_OBJECT

private:
    // Each socket argument opens one listening socket, so two arguments give this process two
    // ports.
    std::unique_ptr<ListenerProcess> m_node;   // a development process on two ports
    std::unique_ptr<ListenerProcess> m_system; // classifies as a system process
    // Runs under the listener's own program name and holds one port; the search and the
    // detail-click tests look it up by that port number.
    std::unique_ptr<ListenerProcess> m_plain;

private Q_SLOTS:
    void initTestCase() {
        // An icon on disk before the icon cache first loads: "My Server" and "my_server" share it.
        const QString icons = FaviconService::defaultStorageDirectory();
        QVERIFY(QDir().mkpath(icons));
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::green);
        QVERIFY(image.save(icons + QStringLiteral("/my_server.png")));

        // Two IPv4 loopback sockets, so that a kill of one entry can be seen leaving the same
        // process's other port in place.
        m_node = ListenerProcess::start(portListenerNamed("node"), {"4:127.0.0.1", "4:127.0.0.1"});
        m_system = ListenerProcess::start(portListenerNamed("kernel-agent"), {"4:127.0.0.1"});
        m_plain = ListenerProcess::start(portListenerPath(), {"4:127.0.0.1"});
        QVERIFY(m_node && m_system && m_plain);
    }

    // The "80" row matches 22 by its pid 1180, 443 by the process name proxy80, 3000 by the user
    // dev80 and 8080 by its port. It does not match 5432, whose address and command are the only
    // places the search text could come from.
    void displaysTheSearchedPorts_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<qint64>>("expected");
        // An empty search keeps every entry, in the order given.
        QTest::newRow("empty") << QString() << QList<qint64>{22, 443, 3000, 5432, 8080};
        // Port, process id, process name and user; never the address or the command line.
        QTest::newRow("80") << QStringLiteral("80") << QList<qint64>{22, 443, 3000, 8080};
        // Matching ignores case: NODE finds the process called node.
        QTest::newRow("capitals") << QStringLiteral("NODE") << QList<qint64>{3000};
        QTest::newRow("accents") << QStringLiteral("postgres") << QList<qint64>{5432};
        // Two blanks match nothing, so a blank search is not handled like an empty one.
        QTest::newRow("spaces") << QStringLiteral("  ") << QList<qint64>{};
        // Both 22 and 5432 have addresses containing 10.0.0, yet neither is displayed.
        QTest::newRow("address") << QStringLiteral("10.0.0") << QList<qint64>{};
        // Only the command of 5432 contains --flag.
        QTest::newRow("command") << QStringLiteral("--flag") << QList<qint64>{};
        QTest::newRow("nothing") << QStringLiteral("zzz") << QList<qint64>{};
    }

    void displaysTheSearchedPorts() {
        QFETCH(QString, search);
        QFETCH(QList<qint64>, expected);
        const QList<PortInfo> filtered{
            record(22, 1180, QStringLiteral("sshd"), QStringLiteral("root"), QStringLiteral("10.0.0.8")),
            record(443, 77, QStringLiteral("proxy80"), QStringLiteral("www")),
            record(3000, 501, QStringLiteral("node"), QStringLiteral("dev80")),
            record(5432, 812, QStringLiteral("p\u00F3stgres"), QStringLiteral("postgres"),
                   QStringLiteral("10.0.0.9"), QStringLiteral("postgres --flag")),
            record(8080, 95, QStringLiteral("java"), QStringLiteral("dev"))};
        // displayedPorts is static, so the filter is tested without a view or a scanner.
        QCOMPARE(portNumbers(PortListView::displayedPorts(filtered, search)), expected);
    }

    void scansWhenShownWithoutPorts() {
        PortScanner scanner;
        QSignalSpy scanning(&scanner, &PortScanner::isScanningChanged);
        // Nothing has been scanned yet, so showing the view must start a scan by itself.
        PortListView view(&scanner, [](const PortInfo &) {});
        view.resize(340, 400);
        view.show();
        // QTRY because the view starts its scan on a later turn of the event loop, not inside
        // show().
        QTRY_VERIFY(scanner.isScanning());
        // Placeholders while nothing is displayed and a scan runs.
        QTRY_VERIFY(shows(&view, "skeletonRows"));
        QVERIFY(!shows(&view, "noPorts"));
        // Refresh stays disabled for as long as a scan runs.
        QVERIFY(!view.findChild<QToolButton *>(QStringLiteral("refreshButton"))->isEnabled());
        // The scan runs lsof; 20 s is an upper bound for it, not an expected duration.
        QVERIFY(QTest::qWaitFor([&] { return !scanner.isScanning(); }, 20'000));
        QVERIFY(!shows(&view, "portEmptyState"));
        QVERIFY(shows(&view, "portRows"));
        // Without a search, the view shows exactly the scanner's filtered list.
        QCOMPARE(view.displayed(), scanner.filteredPorts());
        QCOMPARE(badge(view), QString::number(scanner.filteredPorts().size()));
        QVERIFY(view.findChild<QToolButton *>(QStringLiteral("refreshButton"))->isEnabled());

        // A new screen over a scanner that holds ports, even all hidden ones, starts no scan.
        scanning.clear();
        PortListView again(&scanner, [](const PortInfo &) {});
        again.show();
        // The screen decides on its first scan on the event loop's next turn, before anything queued now.
        bool turned = false;
        // This timer is posted after show(), so by the time it fires the view's own deferred
        // decision has already run, and a count of zero means that no scan was started.
        QTimer::singleShot(0, &again, [&turned] { turned = true; });
        QTRY_VERIFY(turned);
        QCOMPARE(scanning.count(), 0);
    }

    void searchesAndScansAgain() {
        PortScanner scanner;
        QVERIFY(PortScans::scanToEnd(scanner));
        PortListView view(&scanner, [](const PortInfo &) {});
        view.resize(340, 500);
        view.show();
        // The three listeners hold four ports between them, so at least four entries are expected.
        QVERIFY(scanner.filteredPorts().size() >= 4);
        QVERIFY(shows(&view, "searchBar"));
        // The line edit sits inside the SearchBar, so typing into it goes through the view's own
        // search handling.
        auto *field = view.findChild<SearchBar *>(QStringLiteral("searchBar"))->findChild<QLineEdit *>();
        const qint64 plainPort = m_plain->ports().first();
        // Typed key by key; each keystroke filters again, and the full number matches only the
        // plain listener's entry.
        QTest::keyClicks(field, QString::number(plainPort));
        QCOMPARE(portNumbers(view.displayed()), QList<qint64>{plainPort});
        QCOMPARE(badge(view), QStringLiteral("1"));
        // A single row has no divider.
        QCOMPARE(view.rows()->items().size(), 1);

        // setText filters as well, without any key events.
        field->setText(QStringLiteral("no such process here"));
        QVERIFY(view.displayed().isEmpty());
        QCOMPARE(badge(view), QStringLiteral("0"));
        QVERIFY(shows(&view, "noPorts"));
        // The button in the empty state starts a new scan even while a search is active.
        QTest::mouseClick(view.findChild<QPushButton *>(QStringLiteral("scanPortsButton")), Qt::LeftButton);
        QVERIFY(scanner.isScanning());
        // Skeleton placeholders replace the no-match message while the scan runs.
        QVERIFY(shows(&view, "skeletonRows"));
        // The rescan leaves the search text untouched.
        QCOMPARE(field->text(), QStringLiteral("no such process here"));
        QVERIFY(QTest::qWaitFor([&] { return !scanner.isScanning(); }, 20'000));
        // After the scan the search still matches nothing, so the no-match state comes back.
        QVERIFY(shows(&view, "noPorts"));
    }

    void refreshKeepsTheRowsUntilTheResult() {
        PortScanner scanner;
        QVERIFY(PortScans::scanToEnd(scanner));
        PortListView view(&scanner, [](const PortInfo &) {});
        view.resize(340, 500);
        view.show();
        // Item count before the refresh, to check that the rows are kept while the refresh runs.
        const QList<LazyRowStack::Item> items = view.rows()->items();
        QTest::mouseClick(view.findChild<QToolButton *>(QStringLiteral("refreshButton")), Qt::LeftButton);
        QVERIFY(scanner.isScanning());
        QVERIFY(shows(&view, "portRows"));
        QVERIFY(!shows(&view, "portEmptyState"));
        // The rows are not cleared or replaced by placeholders while the refresh scan is running.
        QCOMPARE(view.rows()->items().size(), items.size());
        QVERIFY(QTest::qWaitFor([&] { return !scanner.isScanning(); }, 20'000));
        // Dividers between the rows only: none after the last.
        const QList<LazyRowStack::Item> after = view.rows()->items();
        // Rows and dividers alternate: four displayed ports give seven items, with dividers at
        // indices 1, 3 and 5.
        QCOMPARE(after.size(), view.displayed().size() * 2 - 1);
        QVERIFY(!after.last().divider);
        for (qsizetype index = 0; index < after.size(); ++index)
            QCOMPARE(after.at(index).divider, index % 2 == 1);
    }

    void togglesSystemProcesses() {
        PortScanner scanner;
        // Starts with system processes shown, which also writes that setting to the stored
        // preferences.
        scanner.setHideSystemProcesses(false);
        QVERIFY(PortScans::scanToEnd(scanner));
        PortListView view(&scanner, [](const PortInfo &) {});
        view.show();
        auto *toggle = view.findChild<QPushButton *>(QStringLiteral("systemToggle"));
        // The tooltip names what a click will do, not the current state.
        QCOMPARE(toggle->toolTip(), QStringLiteral("Hide system processes"));
        // The kernel-agent listener is classified as a system process and holds one port.
        QCOMPARE(portsOfProcess(view.displayed(), m_system->pid()).size(), 1);

        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(scanner.hideSystemProcesses());
        QCOMPARE(toggle->toolTip(), QStringLiteral("Show system processes"));
        QVERIFY(portsOfProcess(view.displayed(), m_system->pid()).isEmpty());
        // Only system entries are hidden; node's two ports remain.
        QCOMPARE(portsOfProcess(view.displayed(), m_node->pid()).size(), 2);
        QCOMPARE(badge(view), QString::number(view.displayed().size()));
        // The choice outlives the screen and the scanner.
        QVERIFY(PortScanner().hideSystemProcesses());
        QTest::mouseClick(toggle, Qt::LeftButton);
        // The second click also leaves the stored setting at false for the tests that follow.
        QVERIFY(!PortScanner().hideSystemProcesses());
    }

    void killFromTheMenuPresizesThePopover() {
        AppDelegate delegate;
        // Launching the delegate creates the popover whose height is checked below.
        delegate.applicationDidFinishLaunching();
        PortScanner scanner;
        QVERIFY(PortScans::scanToEnd(scanner));
        SignalRecorder recorder;
        scanner.setSignalSender(recorder.sender());
        PortListView view(&scanner, [](const PortInfo &) {});
        view.show();
        // The entry goes at once; the same process on another port stays.
        const QList<PortInfo> all = portsOfProcess(scanner.ports(), m_node->pid());
        QCOMPARE(all.size(), 2);
        const QList<PortInfo> other{all[1]};
        // What the filtered list should hold once the single node entry below has been removed.
        const int remaining = int(scanner.filteredPorts().size()) - 1;
        // Makes the popover tall first, so the shrink after the kill can be observed; the expected
        // height below is clamped to 200..1000.
        delegate.animatePopoverHeight(1000, true);
        // Created after the scan, so it counts only changes caused by the kills.
        QSignalSpy portsChanged(&scanner, &PortScanner::portsChanged);

        // A process id below 2 is never signalled, even for a port the list shows: the list and the
        // popover stay. Any signal it got would come before those of the kill below.
        const int height = popoverHeight(delegate);
        PortInfo init = all[0];
        init.pid = 1;
        view.killProcess(init);
        QCoreApplication::processEvents();
        QCOMPARE(popoverHeight(delegate), height);
        QCOMPARE(portsChanged.count(), 0);
        QCOMPARE(view.displayed().size(), remaining + 1);

        // A real entry: it leaves the scanner's list at once, with exactly one portsChanged.
        view.killProcess(all[0]);
        QCOMPARE(portsChanged.count(), 1);
        QCOMPARE(portsOfProcess(view.displayed(), m_node->pid()), other);
        // The popover resizes for the remaining row count; if portsTabHeight(remaining) were above
        // 1000, the expected height would be 1000.
        QTRY_COMPARE(popoverHeight(delegate),
                     std::clamp(MainPopoverSizing::portsTabHeight(remaining), 200, 1000));
        // SIGKILL follows SIGTERM after a delay, so the test waits for it.
        QVERIFY(recorder.waitFor(pid_t(m_node->pid()), SIGKILL));
        // Only node's pid appears, so nothing at all was sent for pid 1.
        QCOMPARE(recorder.sent(), (QList<std::pair<pid_t, int>>{{pid_t(m_node->pid()), SIGTERM},
                                                                {pid_t(m_node->pid()), SIGKILL}}));
    }

    // A change to the list touches only the rows it changes: after a kill, and after a scan that finds
    // the same ports again, every other row keeps its widget.
    void rowsKeepTheirWidgetsAcrossChanges() {
        PortScanner scanner;
        QVERIFY(PortScans::scanToEnd(scanner));
        SignalRecorder recorder;
        scanner.setSignalSender(recorder.sender());
        PortListView view(&scanner, [](const PortInfo &) {});
        // Rows are built lazily, so the view is made tall enough for every row to be built.
        view.resize(340, 4000); // every row in view
        view.show();
        // Maps each port id to the built outer widget, found through the PortRowView inside it;
        // comparing the pointers shows which widgets survived.
        const auto widgetsByPort = [&view] {
            QHash<QString, QWidget *> widgets;
            for (QWidget *widget : view.rows()->builtWidgets()) {
                if (const auto *row = widget->findChild<PortRowView *>())
                    widgets.insert(row->portInfo().id(), widget);
            }
            return widgets;
        };
        QHash<QString, QWidget *> kept = widgetsByPort();
        const PortInfo killed = portsOfProcess(view.displayed(), m_node->pid()).first();
        QVERIFY(kept.contains(killed.id()));
        // Expected after the kill: the same widgets for every row except the one removed.
        kept.remove(killed.id());

        view.killProcess(killed);
        // QTRY because the rows may update after the kill returns.
        QTRY_COMPARE(widgetsByPort(), kept);

        // The listener was only signalled in play: the next scan finds its port again, in a row of its
        // own. Other programs' ports may come and go meanwhile.
        QVERIFY(PortScans::scanToEnd(scanner));
        // The killed port comes back in a widget of its own, which is why it was removed from
        // kept.
        const QHash<QString, QWidget *> rescanned = widgetsByPort();
        QVERIFY(rescanned.contains(killed.id()));
        // Only ports found again are compared, since other programs' ports may have closed
        // meanwhile.
        for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
            if (rescanned.contains(it.key()))
                QCOMPARE(rescanned.value(it.key()), it.value());
        }
    }

    void copiesPortAndPid() {
        const PortInfo port = record(8080, 4242, QStringLiteral("java"), QStringLiteral("dev"));
        // Both copy functions are static and put the decimal number on the system clipboard.
        PortListView::copyPort(port);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("8080"));
        PortListView::copyPid(port);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("4242"));
    }

    void rowShowsItsPortAndSwapsChevronForKill() {
        // Created before the row, so that the row's animations can be stepped by hand through
        // clock.step.
        AnimationClock clock;
        PortScanner scanner;
        SignalRecorder recorder;
        scanner.setSignalSender(recorder.sender());
        // A row built straight from a record, with no scan, so its labels come out exactly as
        // predicted.
        PortRowView row(record(80, 501, QStringLiteral("nginx"), QStringLiteral("www")), &scanner);
        row.resize(340, 48);
        row.show();
        QCOMPARE(row.findChild<QLabel *>(QStringLiteral("portText"))->text(), QStringLiteral(":80"));
        QCOMPARE(row.findChild<QLabel *>(QStringLiteral("processNameText"))->text(), QStringLiteral("nginx"));
        QCOMPARE(row.findChild<QLabel *>(QStringLiteral("pidText"))->text(), QStringLiteral("PID 501"));
        auto *kill = row.findChild<QWidget *>(QStringLiteral("killButton"));
        auto *chevron = row.findChild<QWidget *>(QStringLiteral("chevron"));
        // At rest the kill button is invisible and the chevron fully shown.
        QCOMPARE(opacityOf(kill), 0.0);
        QCOMPARE(opacityOf(chevron), 1.0);
        // Saved to check that the cross-fade does not move the process id label.
        const QRect pidGeometry = row.findChild<QWidget *>(QStringLiteral("pidText"))->geometry();

        row.setHovering(true);
        clock.step(75); // the 0.15 s cross-fade half-way
        QVERIFY(opacityOf(kill) > 0.0 && opacityOf(kill) < 1.0);
        // The two opacities add up to one at every step of the fade.
        QCOMPARE(opacityOf(chevron), 1.0 - opacityOf(kill));
        clock.step(75);
        QCOMPARE(opacityOf(kill), 1.0);
        QCOMPARE(opacityOf(chevron), 0.0);
        QCOMPARE(row.findChild<QWidget *>(QStringLiteral("pidText"))->geometry(), pidGeometry);
        row.setHovering(false);
        // The full 150 ms fades back to the resting state.
        clock.step(150);
        QCOMPARE(opacityOf(chevron), 1.0);
        QCOMPARE(opacityOf(kill), 0.0);

        // Process id 1: nothing is signalled, before or after the signals of a kill asked for later.
        PortRowView init(record(22, 1, QStringLiteral("init"), QStringLiteral("root")), &scanner);
        // Refused before any signal is sent; the recorder stays empty.
        init.kill();
        QVERIFY(recorder.sent().isEmpty());
        row.kill();
        // Pid 501 comes from the record, not from a running listener, so only the recorder sees
        // these signals.
        QVERIFY(recorder.waitFor(501, SIGKILL));
        QCOMPARE(recorder.sent(), (QList<std::pair<pid_t, int>>{{501, SIGTERM}, {501, SIGKILL}}));
    }

    void clicksOpenTheDetailButKillDoesNot() {
        PortScanner scanner;
        QVERIFY(PortScans::scanToEnd(scanner));
        SignalRecorder recorder;
        scanner.setSignalSender(recorder.sender());
        QList<PortInfo> selected;
        PortListView view(&scanner, [&](const PortInfo &port) { selected.append(port); });
        view.resize(340, 2000);
        view.show();
        // Mouse clicks need a window that is exposed on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *search = view.findChild<SearchBar *>(QStringLiteral("searchBar"));
        search->setText(QString::number(m_plain->ports().first()));
        // QTRY because the filtered rows are built after the search text changes.
        QTRY_COMPARE(view.rows()->builtWidgets().size(), 1);
        // Each built widget is a button wrapping its row, so clicks that reach the row select the
        // entry.
        auto *button = qobject_cast<QPushButton *>(view.rows()->builtWidgets().first());
        auto *row = button->findChild<PortRowView *>();
        const PortInfo entry = row->portInfo();

        // A click on the row's empty middle opens the detail; one on the kill button does not.
        auto *kill = row->findChild<QWidget *>(QStringLiteral("killButton"));
        // The row's centre hits no child control.
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        QCOMPARE(selected, QList<PortInfo>{entry});
        // Hovering makes the kill button the row's active control, in place of the chevron.
        row->setHovering(true);
        QTest::mouseClick(kill, Qt::LeftButton);
        QCOMPARE(selected.size(), 1);
        // The plain listener has a single port here, so after the kill it has no entries left.
        QVERIFY(portsOfProcess(scanner.ports(), m_plain->pid()).isEmpty());
        // The recorder sees SIGTERM and, after a delay, SIGKILL.
        QTRY_COMPARE_WITH_TIMEOUT(recorder.sent().size(), 2, 20000);
    }

    void processIconShowsTheCustomIconOrTheTypeSymbol_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<ProcessType>("type");
        QTest::addColumn<bool>("custom");
        QTest::addColumn<QColor>("circle");
        // Rows without a custom icon give the expected circle colour for their type; the custom
        // rows carry an invalid colour that is never read.
        QTest::newRow("node") << QStringLiteral("node") << ProcessType::Development << false
                              << QColor(255, 159, 10);
        QTest::newRow("database") << QStringLiteral("postgres") << ProcessType::Database << false
                                  << QColor(191, 90, 242);
        QTest::newRow("other") << QStringLiteral("thing") << ProcessType::Other << false
                               << QColor(255, 255, 255);
        // An empty name has no custom icon and falls back to the System symbol's grey.
        QTest::newRow("empty name") << QString() << ProcessType::System << false << QColor(152, 152, 157);
        // Both names find my_server.png, whatever type they are given.
        QTest::newRow("blank and capitals")
            << QStringLiteral("My Server") << ProcessType::Other << true << QColor();
        QTest::newRow("underscore") << QStringLiteral("my_server") << ProcessType::WebServer << true
                                    << QColor();
    }

    void processIconShowsTheCustomIconOrTheTypeSymbol() {
        QFETCH(QString, name);
        QFETCH(ProcessType, type);
        QFETCH(bool, custom);
        QFETCH(QColor, circle);
        // 32 is the edge length in pixels, matching the 32 by 32 image it is rendered into.
        ProcessIconView icon(&FaviconService::shared(), name, type, 32);
        QCOMPARE(icon.showsCustomIcon(), custom);
        // A black background makes the circle's translucent fill come out as its colour scaled by
        // the alpha.
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        icon.render(&image, {}, {}, QWidget::DrawChildren);
        const QColor center = image.pixelColor(16, 16);
        // One pixel below the top edge, inside the circle but outside the symbol.
        const QColor rim = image.pixelColor(16, 1);
        if (custom) {
            // The custom image fills 85 % of the box, without a circle around it.
            QCOMPARE(center, QColor(Qt::green));
            QCOMPARE(rim, QColor(Qt::black));
            return;
        }
        // The type's colour at 15 % over black, on the circle's rim.
        const qreal alpha = 0.15 * (type == ProcessType::Other ? 140 / 255.0 : 1.0);
        // A tolerance of 2 per channel absorbs rounding from premultiplied blending.
        QVERIFY2(qAbs(rim.red() - circle.red() * alpha) <= 2 &&
                     qAbs(rim.green() - circle.green() * alpha) <= 2 &&
                     qAbs(rim.blue() - circle.blue() * alpha) <= 2,
                 qPrintable(rim.name()));
    }

    void iconChangesShowAtOnce() {
        // Capitals still find the my_server icon.
        ProcessIconView icon(&FaviconService::shared(), QStringLiteral("MY SERVER"), ProcessType::Other, 32);
        QVERIFY(icon.showsCustomIcon());
        // Removed under the lower-case name with a blank, and the existing view stops showing the
        // icon without being rebuilt.
        FaviconService::shared().removeIcon(QStringLiteral("my server"));
        QVERIFY(!icon.showsCustomIcon());
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        icon.render(&image, {}, {}, QWidget::DrawChildren);
        // Rendering again no longer paints the green custom image at the centre.
        QVERIFY(image.pixelColor(16, 16) != QColor(Qt::green));
    }
};

TOLVIN_TEST_MAIN(TestPortList)
#include "tst_PortList.moc"
