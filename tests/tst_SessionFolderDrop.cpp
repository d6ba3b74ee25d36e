#include "AppFixture.h"
#include "DragSource.h"
#include "DropFolders.h"
#include "RealSession.h"

#include "App/AppDelegate.h"
#include "App/DropIndicatorPanel.h"
#include "App/DropIndicatorView.h"
#include "App/MenuBarDropView.h"
#include "App/Popover.h"
#include "Views/ContentView.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <memory>

namespace {

QImage iconPicture(const QRect &icon) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, icon.x(), icon.y(), icon.width(), icon.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Whether a window of the tray icon shows (the tray host has embedded one).
bool trayIconWindowShows() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [](const QWidget *window) {
        return window->objectName() == QLatin1String("QSystemTrayIconSys") && window->isVisible();
    });
}

// The drop view that a folder drag hovers, once the drag has reached it.
bool hovering(const QString &target) {
    if (target == QLatin1String("bubble"))
        return AppFixture::dropIndicatorPanel() && AppFixture::dropIndicatorPanel()->dropView()->isHovering();
    const QWidget *icon = AppFixture::window(QStringLiteral("QSystemTrayIconSys"));
    const auto *view = icon ? icon->findChild<MenuBarDropView *>() : nullptr;
    return view && view->isHovering();
}

} // namespace

// Folders dragged from another application onto the tray icon and its drop bubble, on a real X server
// with an embedding tray.
class TestSessionFolderDrop : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> m_app;

    QRect iconGeometry() const { return RealSession::trayIconGeometry(m_app->delegate()->statusBarItem()); }

    bool formOpenedFor(const QString &path) const {
        const ContentView *content = m_app->content();
        return m_app->popoverIsOpen() && content->screen().kind() == PopoverScreen::Kind::Form &&
               content->screen().formMode().kind() == FormMode::Kind::CreatePrefilled &&
               content->screen().formMode().name() == QFileInfo(path).fileName() &&
               content->screen().formMode().workingDirectory() == path;
    }

private Q_SLOTS:
    void initTestCase() {
        DropFolders::path(QStringLiteral("folder"));
        // A coloured desktop, so that the bubble's shape shows in the pictures.
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        QVERIFY(x11);
        xcb_connection_t *connection = x11->connection();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const uint32_t slateBlue = 0x3d5a80;
        xcb_change_window_attributes(connection, root, XCB_CW_BACK_PIXEL, &slateBlue);
        xcb_clear_area(connection, false, root, 0, 0, 0, 0);
        xcb_flush(connection);
    }

    void init() {
        // Again after a case that failed while the tray host was away.
        RealSession::startTrayHost();
        m_app = std::make_unique<AppFixture>();
        m_app->start();
        QVERIFY(RealSession::waitFor([this] { return m_app->delegate()->statusBarItem() != nullptr; }));
        QVERIFY(!iconGeometry().isEmpty());
    }

    void cleanup() {
        RealSession::screenshotIfFailed();
        // Press and release at a quiet place, so that no drag or button outlives the case.
        RealSession::release();
        m_app.reset();
        RealSession::moveTo(QPoint(640, 700));
        RealSession::settle();
    }

    void drags_data() {
        QTest::addColumn<QStringList>("source");
        QTest::addColumn<bool>("showsBubble");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("opensForm");
        QTest::addColumn<bool>("trayRestarts");
        QTest::newRow("one folder, dropped on the bubble")
            << QStringList{"FOLDER"} << true << "bubble" << true << false;
        QTest::newRow("one folder, dropped on the icon")
            << QStringList{"FOLDER"} << true << "icon" << true << false;
        // The tray host ends and starts again: the icon is a new window of ours, which takes drops too.
        QTest::newRow("one folder, dropped on the icon of a restarted tray")
            << QStringList{"FOLDER"} << true << "icon" << true << true;
        // Which lists of addresses count is the rule the offscreen tests hold; here, only what a drag between
        // programs alone shows: a text naming a folder is no folder,
        QTest::newRow("a text drag") << QStringList{"--text", DropFolders::path(QStringLiteral("folder"))}
                                     << false << "icon" << false << false;
        // and a source that gives its data to the drop target only: its list of types decides the bubble,
        // and the drop is tested when the data is handed over.
        QTest::newRow("a folder from a source that keeps its data")
            << QStringList{"--silent", "--text", "x", "FOLDER"} << true << "bubble" << true << false;
        QTest::newRow("a file from a source that keeps its data")
            << QStringList{"--silent", "--text", "x", "FILE"} << true << "bubble" << false << false;
    }

    void drags() {
        QFETCH(QStringList, source);
        QFETCH(bool, showsBubble);
        QFETCH(QString, target);
        QFETCH(bool, opensForm);
        QFETCH(bool, trayRestarts);
        if (trayRestarts) {
            RealSession::stopTrayHost();
            QVERIFY(RealSession::waitFor([] { return !trayIconWindowShows(); }));
            RealSession::startTrayHost();
            QVERIFY(RealSession::waitFor(trayIconWindowShows));
        }
        DragSource drag(source);
        QVERIFY(drag.started());
        const QRect icon = iconGeometry();
        const QPoint middle(640, 400);

        const QImage iconBefore = iconPicture(icon);
        RealSession::moveTo(drag.centre());
        RealSession::settle();
        RealSession::press();
        DragSource::glide(drag.centre(), middle);
        QPoint drop = icon.center();
        if (showsBubble) {
            QVERIFY(RealSession::waitFor(AppFixture::dropIndicatorShown));
            // Under the icon, pointing at it; it took neither focus nor activation.
            QCOMPARE(AppFixture::dropIndicatorPanel()->geometry().top(), icon.bottom() + 2);
            const qreal tip =
                AppFixture::dropIndicatorPanel()->x() + AppFixture::dropIndicatorPanel()->arrowX();
            QVERIFY2(tip >= icon.left() && tip <= icon.right() + 1, qPrintable(QString::number(tip)));
            QVERIFY(!AppFixture::dropIndicatorPanel()->windowHandle()->isActive());
            QVERIFY(QGuiApplication::focusWindow() == nullptr);
            QVERIFY(QApplication::activeWindow() == nullptr);
            if (QTest::currentDataTag() == QLatin1String("one folder, dropped on the bubble"))
                RealSession::screenshot(QStringLiteral("folder-drop-bubble"));
            if (target == QLatin1String("bubble"))
                drop = AppFixture::dropIndicatorPanel()->geometry().center() + QPoint(0, 4);
        }
        if (target == QLatin1String("icon")) {
            // Along the top edge, not across the bubble. The tray host forwards the drag to the icon as a
            // drag source of its own; when the bubble's last position and the icon's first one wait together,
            // Qt 6.4 answers the icon's before its enter, as from a stranger, and that drag stalls there.
            const QPoint edge(middle.x(), drop.y());
            DragSource::glide(middle, edge);
            DragSource::glide(edge, drop);
        } else {
            DragSource::glide(middle, drop);
        }
        // A folder is taken as soon as the drag reaches the view; anything else never is.
        QCOMPARE(DragSource::reach(
                     drop, [&target] { return hovering(target); }, opensForm ? 15000 : 0),
                 opensForm);
        // The view's answer reaches the source before the button goes up.
        RealSession::settle();
        if (opensForm && target == QLatin1String("icon")) {
            // The icon fills with the accent colour while the folder hovers it.
            QVERIFY(RealSession::waitFor([&] { return iconPicture(icon) != iconBefore; }));
            RealSession::screenshot(QStringLiteral("folder-drop-icon-hover"));
        }
        RealSession::release();
        QCOMPARE(drag.finished(), opensForm ? QStringLiteral("copy") : QStringLiteral("none"));
        // The source is done once it has sent the drop; the bubble goes once the drop has arrived.
        QVERIFY(RealSession::waitFor([] { return !AppFixture::dropIndicatorShown(); }));
        if (!showsBubble)
            QVERIFY(AppFixture::dropIndicatorPanel() == nullptr);
        if (opensForm) {
            QVERIFY(RealSession::waitFor(
                [this] { return formOpenedFor(DropFolders::path(QStringLiteral("folder"))); }));
            if (target == QLatin1String("icon") &&
                RealSession::waitFor([this] { return m_app->content()->slideOffset() == 0; }))
                RealSession::screenshot(QStringLiteral("folder-drop-form"));
        } else {
            QVERIFY(!m_app->popover()->isShown());
            QCOMPARE(m_app->content()->screen(), PopoverScreen::list());
        }
    }

    void releaseAnywhereHidesTheBubble() {
        DragSource drag({QStringLiteral("FOLDER")});
        QVERIFY(drag.started());
        RealSession::moveTo(drag.centre());
        RealSession::settle();
        RealSession::press();
        DragSource::glide(drag.centre(), QPoint(640, 400));
        QVERIFY(RealSession::waitFor(AppFixture::dropIndicatorShown));
        RealSession::release();
        QCOMPARE(drag.finished(), QStringLiteral("none"));
        QVERIFY(RealSession::waitFor([] { return !AppFixture::dropIndicatorShown(); }));
        QVERIFY(!m_app->popover()->isShown());
    }

    void theDragAfterADropShowsTheBubbleAgain() {
        DragSource drag({QStringLiteral("FOLDER")});
        QVERIFY(drag.started());
        for (int round = 0; round < 2; ++round) {
            RealSession::moveTo(drag.centre());
            RealSession::settle();
            RealSession::press();
            DragSource::glide(drag.centre(), QPoint(640, 400));
            QVERIFY2(RealSession::waitFor(AppFixture::dropIndicatorShown),
                     round ? "second drag" : "first drag");
            DragSource::glide(QPoint(640, 400), AppFixture::dropIndicatorPanel()->geometry().center());
            QVERIFY(DragSource::reach(AppFixture::dropIndicatorPanel()->geometry().center(),
                                      [] { return hovering(QStringLiteral("bubble")); }));
            RealSession::settle();
            RealSession::release();
            QVERIFY2(RealSession::waitFor(
                         [this] { return formOpenedFor(DropFolders::path(QStringLiteral("folder"))); }),
                     round ? "second drop" : "first drop");
            // A click outside closes the popover; the next drag starts from a closed popover.
            RealSession::click(QPoint(640, 700));
            QVERIFY(RealSession::waitFor([this] { return !m_app->popover()->isShown(); }));
        }
    }
};

TOLVIN_SESSION_TEST_MAIN(TestSessionFolderDrop)
#include "tst_SessionFolderDrop.moc"
