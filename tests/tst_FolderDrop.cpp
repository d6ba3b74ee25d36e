/*
 * Checks when a dragged folder is offered and taken. Each drag test swaps in a fake system drag
 * monitor through AppDelegate's factory, so it can script new drags, moves and button releases,
 * and count how often the app reads the drag content. FolderRule decides whether a URL list names
 * one folder, and the menu-bar icon view and the bubble's drop view take only such drags. A table
 * of steps checks when the bubble shows or hides. A dropped folder closes the bubble and opens the
 * popover, and one event-loop turn later a create-from-folder notification is posted; the bubble's
 * placement and outline are checked against fixed geometry.
 */
#include "AppFixture.h"
#include "DropFolders.h"
#include "TestSandbox.h"

#include "App/AppDelegate.h"
#include "App/DropIndicatorPanel.h"
#include "App/DropIndicatorView.h"
#include "App/MenuBarDropView.h"
#include "App/Popover.h"
#include "Extensions/CreateFromFolderPayload.h"
#include "Extensions/FolderRule.h"
#include "Extensions/NotificationCenter.h"
#include "Platform/SystemDragMonitor.h"
#include "Platform/X11DragMonitor.h"
#include "Services/EnvironmentStore.h"

#include <QApplication>
#include <QDir>
#include <QMimeData>
#include <QScreen>
#include <QSignalSpy>

#include <memory>

namespace {

// Drags as the test tells: each new drag raises the change count; reads of the content are counted.
class FakeDragMonitor : public SystemDragMonitor {
public:
    // The app sees a new drag when this value changes between mouseDragged signals: newDrag raises
    // it, while the "again" step emits without raising it, so the app sees the same drag moving.
    qint64 changeCount() const override { return count; }
    DragPasteboard pasteboard() const override {
        // Each call is counted, even from a const method, so dragMonitoringStateTable can compare
        // the total with the reads a row expects.
        ++reads;
        return content;
    }

    qint64 count = 7;
    DragPasteboard content;
    mutable int reads = 0;
};

// The URLs a drag case names (see DropFolders).
QList<QUrl> urlsFor(const QStringList &names) {
    // Maps each case name through DropFolders::url in order, passing names such as "folder/" on
    // unchanged, so an empty list gives an empty URL list.
    QList<QUrl> urls;
    for (const QString &name : names)
        urls << DropFolders::url(name);
    return urls;
}

} // namespace

class TestFolderDrop : public QObject {
    Q_OBJECT

private:
    // Made fresh by launch and dropped in cleanup, so each test starts with a new application.
    std::unique_ptr<AppFixture> m_app;
    // Not owned: it points at the monitor the factory handed to the app. It is only valid after
    // launch has built the app, and until cleanup resets it.
    FakeDragMonitor *m_monitor = nullptr;

    void launch() {
        // The factory is set before the fixture is built so that the app created in start() gets
        // the fake; the lambda keeps the raw pointer the tests drive.
        AppDelegate::setDragMonitorFactory([this] {
            auto monitor = std::make_unique<FakeDragMonitor>();
            m_monitor = monitor.get();
            return monitor;
        });
        m_app = std::make_unique<AppFixture>();
        m_app->start();
        // Without a tray the popover opened as a window; the drops start from a closed popover.
        m_app->popover()->performClose();
    }

    // A drag started anywhere with the content of a case: "folder", "file", ... (the URLs a bystander
    // read), "listed" (unreadable, the source lists text/uri-list), "unlisted" (unreadable, no such type),
    // "own" (a drag of this application).
    void newDrag(const QString &content) {
        // The count rises before the signal so the app treats this as a new drag. For example,
        // "folder+file" is split on '+' into two URLs flagged as listing URLs, while "own" carries
        // an empty URL list that is not flagged.
        ++m_monitor->count;
        if (content == QLatin1String("listed"))
            m_monitor->content = DragPasteboard{std::nullopt, true};
        else if (content == QLatin1String("unlisted"))
            m_monitor->content = DragPasteboard{std::nullopt, false};
        else if (content == QLatin1String("own"))
            m_monitor->content = DragPasteboard{QList<QUrl>(), false};
        else
            m_monitor->content = DragPasteboard{urlsFor(content.split(QLatin1Char('+'))), true};
        // The content is set before this signal so that any read the app makes while handling it
        // returns the new case.
        Q_EMIT m_monitor->mouseDragged();
    }

private Q_SLOTS:
    void cleanup() {
        // The app goes first, while the factory (which captures this) is still set; clearing the
        // factory afterwards leaves no lambda that refers to this test.
        m_app.reset();
        AppDelegate::setDragMonitorFactory({});
    }

    void withoutX11NothingIsWatched() {
        // The offscreen platform has no X11 display: the monitor made is one that never reports.
        const std::unique_ptr<SystemDragMonitor> monitor = SystemDragMonitor::create();
        QVERIFY(dynamic_cast<X11DragMonitor *>(monitor.get()) == nullptr);
        QSignalSpy dragged(monitor.get(), &SystemDragMonitor::mouseDragged);
        QSignalSpy ups(monitor.get(), &SystemDragMonitor::mouseUp);
        // Gives any queued signal a chance to fire before the spies are counted, so a zero count
        // means nothing was reported.
        QCoreApplication::processEvents();
        QCOMPARE(monitor->changeCount(), 0);
        QCOMPARE(monitor->pasteboard(), DragPasteboard());
        QCOMPARE(dragged.count() + ups.count(), 0);
    }

    // A row is a folder only when exactly one URL is an existing local folder: a web address
    // beside it is allowed, but a second folder or a file is not.
    void folderRule_data() {
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<bool>("isFolder");
        QTest::newRow("one folder") << QStringList{"folder"} << true;
        QTest::newRow("one folder with a trailing slash") << QStringList{"folder/"} << true;
        QTest::newRow("a folder beside a web address") << QStringList{"folder", "web"} << true;
        QTest::newRow("nothing") << QStringList{} << false;
        QTest::newRow("two folders") << QStringList{"folder", "other"} << false;
        QTest::newRow("a file") << QStringList{"file"} << false;
        QTest::newRow("a folder with a file") << QStringList{"folder", "file"} << false;
        QTest::newRow("a path that does not exist") << QStringList{"missing"} << false;
        QTest::newRow("a web address") << QStringList{"web"} << false;
    }

    void folderRule() {
        QFETCH(QStringList, urls);
        QFETCH(bool, isFolder);
        const std::optional<QUrl> folder = FolderRule::folderURL(urlsFor(urls));
        QCOMPARE(folder.has_value(), isFolder);
        // startsWith rather than equality, so the row with a trailing slash also passes.
        if (isFolder)
            QVERIFY(folder->toLocalFile().startsWith(DropFolders::path(QStringLiteral("folder"))));
    }

    // Every case runs against both the menu-bar icon view and the bubble's view. The "text" row
    // carries the folder's path only as plain text, with no URLs, and must be refused.
    void dropViewsTakeOnlyOneFolder_data() {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taken");
        for (const char *view : {"icon", "bubble"}) {
            const QString name = QString::fromLatin1(view);
            QTest::addRow("%s, one folder", view) << name << QStringList{"folder"} << QString() << true;
            QTest::addRow("%s, two folders", view)
                << name << QStringList{"folder", "other"} << QString() << false;
            QTest::addRow("%s, a file", view) << name << QStringList{"file"} << QString() << false;
            QTest::addRow("%s, a folder with a file", view)
                << name << QStringList{"folder", "file"} << QString() << false;
            QTest::addRow("%s, a missing path", view) << name << QStringList{"missing"} << QString() << false;
            QTest::addRow("%s, a web address", view) << name << QStringList{"web"} << QString() << false;
            QTest::addRow("%s, text", view)
                << name << QStringList{} << DropFolders::path(QStringLiteral("folder")) << false;
        }
    }

    void dropViewsTakeOnlyOneFolder() {
        QFETCH(QString, view);
        QFETCH(QStringList, urls);
        QFETCH(QString, text);
        QFETCH(bool, taken);
        // Parent for the MenuBarDropView, which it deletes when the test returns; 22 by 22 gives
        // the view a size for the centre point below.
        QWidget icon;
        icon.resize(22, 22);
        DropIndicatorPanel panel;
        // The cast gives both arms of the conditional one type.
        FolderDropView *target = view == QLatin1String("icon")
                                     ? static_cast<FolderDropView *>(new MenuBarDropView(&icon))
                                     : panel.dropView();
        QList<QUrl> dropped;
        const auto record = [&dropped](const QUrl &url) { dropped << url; };
        // The icon view reports the drop itself, while for the bubble the callback is set on the
        // panel rather than on its drop view.
        if (view == QLatin1String("icon"))
            target->onFolderDropped = record;
        else
            panel.onFolderDropped = record;

        QMimeData data;
        if (!urls.isEmpty())
            data.setUrls(urlsFor(urls));
        if (!text.isEmpty())
            data.setText(text);
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        // Copy and move are both proposed, so the check below shows that a taken drag picks copy.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QCOMPARE(enter.isAccepted(), taken);
        QCOMPARE(target->isHovering(), taken);
        if (taken)
            QCOMPARE(enter.dropAction(), Qt::CopyAction);

        // The drop is sent even after a refused enter: it must then be refused too and deliver
        // nothing, and the hover mark must be off in both cases.
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        QCOMPARE(drop.isAccepted(), taken);
        QVERIFY(!target->isHovering());
        QCOMPARE(dropped, taken ? urlsFor({QStringLiteral("folder")}) : QList<QUrl>());
    }

    void hoverEndsWhenTheDragLeaves() {
        DropIndicatorPanel panel;
        QMimeData data;
        data.setUrls(urlsFor({QStringLiteral("folder")}));
        QDragEnterEvent enter(QPoint(70, 48), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel.dropView(), &enter);
        QVERIFY(panel.dropView()->isHovering());
        // A leave with no drop must still clear the hover mark set by the enter.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(panel.dropView(), &leave);
        QVERIFY(!panel.dropView()->isHovering());
    }

    // Steps: "new:CONTENT" (a new drag, see newDrag), "again" (the same drag moves on), "up" (the left
    // button goes up), "over" (the folder drag reaches the bubble), "leave" (it leaves the bubble), "drop"
    // (the folder is dropped on the bubble); each followed by ">shown" or ">hidden" for the bubble
    // afterwards.
    void dragMonitoringStateTable_data() {
        // "reads" is the number of pasteboard reads the whole row must cause.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("reads");
        QTest::newRow("a folder drag shows the bubble, the release hides it")
            << QStringList{"new:folder>shown", "again>shown", "up>hidden"} << 1;
        // No new drag means nothing to read, so the release reads nothing.
        QTest::newRow("a release without a drag does nothing") << QStringList{"up>hidden", "up>hidden"} << 0;
        // "again" keeps the same change count, so the content is read once, not on every move.
        QTest::newRow("a drag without a folder is tested once")
            << QStringList{"new:file>hidden", "again>hidden", "again>hidden"} << 1;
        // Six new drags, each read once, and none of them shows the bubble.
        QTest::newRow("bad drags show nothing")
            << QStringList{"new:folder+other>hidden", "up>hidden", "new:folder+file>hidden", "up>hidden",
                           "new:missing>hidden",      "up>hidden", "new:web>hidden",         "up>hidden",
                           "new:unlisted>hidden",     "up>hidden", "new:own>hidden",         "up>hidden"}
            << 6;
        QTest::newRow("unreadable content that lists URLs shows the bubble")
            << QStringList{"new:listed>shown", "up>hidden"} << 1;
        // The file drag is not read while the folder drag is active; its first read is the "again"
        // after the release, which makes the second read.
        QTest::newRow("while a drag is active a new one is not tested")
            << QStringList{"new:folder>shown", "new:file>shown", "up>hidden", "again>hidden"} << 2;
        // The new drag right after the drop is neither read nor shown; only the one after the
        // release is, giving two reads.
        QTest::newRow("after a drop the next drag shows only after a release")
            << QStringList{"new:folder>shown", "over>shown",       "drop>hidden", "new:folder>hidden",
                           "up>hidden",        "new:folder>shown", "up>hidden"}
            << 2;
        // The source decides where its drag ends, maybe after the button went up: the bubble waits for it.
        QTest::newRow("a release over the bubble hides it once the folder is dropped there")
            << QStringList{"new:folder>shown", "over>shown", "up>shown", "drop>hidden"} << 1;
        // Two reads: the first drag and the drag that starts after the bubble was left.
        QTest::newRow("a release over the bubble hides it once the drag leaves, and the next drag shows it")
            << QStringList{"new:folder>shown", "over>shown",       "up>shown",
                           "leave>hidden",     "new:folder>shown", "up>hidden"}
            << 2;
        // Once the drag has left the bubble, the release hides it as it would for a drag that
        // never reached it.
        QTest::newRow("a drag that left the bubble before the release")
            << QStringList{"new:folder>shown", "over>shown", "leave>shown", "up>hidden"} << 1;
    }

    void dragMonitoringStateTable() {
        QFETCH(QStringList, steps);
        QFETCH(int, reads);
        launch();
        for (const QString &step : steps) {
            // A step such as "new:folder>shown" splits into the action "new:folder" and the state
            // "shown".
            const QString action = step.section(QLatin1Char('>'), 0, 0);
            const bool shown = step.section(QLatin1Char('>'), 1) == QLatin1String("shown");
            if (action.startsWith(QLatin1String("new:"))) {
                // mid(4) drops the "new:" prefix, leaving the content case for newDrag.
                newDrag(action.mid(4));
            } else if (action == QLatin1String("again")) {
                Q_EMIT m_monitor->mouseDragged();
            } else if (action == QLatin1String("up")) {
                Q_EMIT m_monitor->mouseUp();
            } else {
                // Bubble steps need the panel to exist, so a row that reaches one with no panel
                // fails here.
                auto *panel = AppFixture::dropIndicatorPanel();
                QVERIFY(panel);
                QMimeData data;
                data.setUrls(urlsFor({QStringLiteral("folder")}));
                const QPoint at = panel->dropView()->rect().center();
                if (action == QLatin1String("over")) {
                    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                    QCoreApplication::sendEvent(panel->dropView(), &enter);
                } else if (action == QLatin1String("leave")) {
                    QDragLeaveEvent leave;
                    QCoreApplication::sendEvent(panel->dropView(), &leave);
                } else {
                    QCOMPARE(action, QStringLiteral("drop"));
                    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                    QCoreApplication::sendEvent(panel->dropView(), &drop);
                    QVERIFY(drop.isAccepted());
                    // Lets the work queued by the drop run, then closes the popover it opened, so
                    // later steps start from a closed popover as after launch.
                    QCoreApplication::processEvents();
                    m_app->popover()->performClose();
                }
            }
            // The failing step's text is shown in the failure message.
            QVERIFY2(AppFixture::dropIndicatorShown() == shown, qPrintable(step));
        }
        QCOMPARE(m_monitor->reads, reads);
    }

    void droppedFolderOpensThePopoverThenTheForm() {
        launch();
        QVERIFY(!m_app->popover()->isShown());
        newDrag(QStringLiteral("folder"));
        auto *panel = AppFixture::dropIndicatorPanel();
        QVERIFY(panel && panel->isVisible());
        QSignalSpy posted(NotificationCenter::defaultCenter(), &NotificationCenter::posted);
        const QUrl folder = urlsFor({QStringLiteral("folder")}).first();
        // Calls the panel's callback directly, without sending drag events.
        panel->onFolderDropped(folder);
        QVERIFY(!panel->isVisible());
        QVERIFY(m_app->popover()->isShown());
        // The request follows one turn later, once the popover shows.
        QCOMPARE(posted.count(), 0);
        QCoreApplication::processEvents();
        // Exactly one request, naming the create-from-folder notification and carrying the dropped
        // URL.
        QCOMPARE(posted.count(), 1);
        QCOMPARE(posted.first().at(0).toString(), NotificationName::createEnvironmentFromFolder);
        QCOMPARE(posted.first().at(1).value<CreateFromFolderPayload>().url, folder);
    }

    // The bubble is 140 by 104 and is placed one pixel past the anchor. For "under the icon", the
    // anchor spans y 0 to 23, so the top is 25 and the left is middle-70. Near the right edge, the
    // icon's centre is screen.right()-38 and the left is screen.right()-139, so arrowX is 101. At
    // the edge the centre would give 129, but arrowX stays at 119.
    void bubblePlacement_data() {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QPoint>("topLeft");
        QTest::addColumn<bool>("pointsUp");
        QTest::addColumn<qreal>("arrowX");
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const int middle = screen.center().x();
        QTest::newRow("under the icon")
            << QRect(middle - 11, 0, 22, 24) << QPoint(middle - 70, 25) << true << 70.0;
        QTest::newRow("moved in near the right edge, pointing at the icon")
            << QRect(screen.right() - 49, 0, 22, 24) << QPoint(screen.right() + 1 - 140, 25) << true << 101.0;
        QTest::newRow("at the right edge the arrow stops short of the corner")
            << QRect(screen.right() - 21, 0, 22, 24) << QPoint(screen.right() + 1 - 140, 25) << true << 119.0;
        QTest::newRow("above an icon at the bottom")
            << QRect(middle - 11, screen.bottom() - 23, 22, 24)
            << QPoint(middle - 70, screen.bottom() - 23 - 1 - 104) << false << 70.0;
    }

    void bubblePlacement() {
        QFETCH(QRect, anchor);
        QFETCH(QPoint, topLeft);
        QFETCH(bool, pointsUp);
        QFETCH(qreal, arrowX);
        DropIndicatorPanel panel;
        // Uses the primary screen's geometry, which the data rows were computed from.
        panel.showBelow(anchor);
        QCOMPARE(panel.pos(), topLeft);
        QCOMPARE(panel.size(), QSize(140, 104));
        QCOMPARE(panel.pointsUp(), pointsUp);
        QCOMPARE(panel.arrowX(), arrowX);
        // The drop view fills the body; the arrow's 8 are left free.
        QCOMPARE(panel.dropView()->geometry(), QRect(0, pointsUp ? 8 : 0, 140, 96));
    }

    void bubbleShape_data() {
        // The points are in a 140 by 104 bubble pointing up with the arrow at x 70. The arrow is
        // narrow near its tip, so x 60 misses it, and the corners are rounded, so points near them
        // fall outside.
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("inside");
        QTest::newRow("arrow near its tip") << QPointF(70, 2) << true;
        QTest::newRow("beside the arrow") << QPointF(60, 2) << false;
        QTest::newRow("body") << QPointF(70, 56) << true;
        QTest::newRow("top left corner") << QPointF(2, 10) << false;
        QTest::newRow("bottom right corner") << QPointF(138, 102) << false;
        QTest::newRow("body's left edge") << QPointF(1, 56) << true;
    }

    void bubbleShape() {
        QFETCH(QPointF, point);
        QFETCH(bool, inside);
        QCOMPARE(DropIndicatorPanel::shape(QSizeF(140, 104), true, 70).contains(point), inside);
        // Upside down for a bubble above its anchor.
        QCOMPARE(DropIndicatorPanel::shape(QSizeF(140, 104), false, 70)
                     .contains(QPointF(point.x(), 104 - point.y())),
                 inside);
    }
};

TOLVIN_TEST_MAIN(TestFolderDrop)
#include "tst_FolderDrop.moc"
