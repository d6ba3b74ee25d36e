#include "AppFixture.h"
#include "RealSession.h"
#include "StatusNotifierHost.h"
#include "WaylandScreen.h"

#include "App/AppDelegate.h"
#include "App/Popover.h"
#include "Views/Helpers/WindowTitleBar.h"

#include <QGuiApplication>
#include <QSignalSpy>

#include <QWindow>

#include <memory>

using namespace WaylandScreen;

namespace {

// Counts the times the pointer leaves a window.
class PointerLeaves : public QObject {
public:
    explicit PointerLeaves(QWindow *window) { window->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Leave)
            ++count;
        return false;
    }
    int count = 0;
};

} // namespace

// The application in a Wayland session without a tray, where the popover opens as a window. weston draws
// no frames for its clients: the window draws its own title bar, by which the user moves and closes it.
class TestSessionWaylandWithoutTray : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The title bar and all of the window's content show, down to the last row; a drag on the bar moves
    // the window, its close button asks to close it. A tray that comes later takes over.
    void withoutATrayTheWindowShowsItsTitleBarAndAllItsContent() {
        StatusNotifierHost panel;
        AppFixture app;
        RealSession::moveTo(pointerRest);
        QVERIFY(waitForEmptyDesktop());
        Popover *popover = app.popover();
        const auto popoverIsActive = [popover] {
            return popover->isShown() && popover->isVisible() && popover->isActiveWindow();
        };
        QVERIFY(RealSession::startWaitingForATray(app));
        const QImage desktop = RealSession::grabScreen();
        QVERIFY(RealSession::endTheWaitForATray(app));
        QVERIFY(RealSession::waitFor(popoverIsActive));
        QCOMPARE(popover->mode(), Popover::Mode::Window);
        auto *titleBar = popover->findChild<WindowTitleBar *>(QStringLiteral("windowTitleBar"));
        QVERIFY(titleBar && titleBar->isVisible());
        QCOMPARE(titleBar->geometry(), QRect(0, 0, popover->width(), WindowTitleBar::barHeight));
        QCOMPARE(popover->height(), popover->contentSize().height() + WindowTitleBar::barHeight);
        QRect window = waitForArea(desktop, popover->size());
        QVERIFY2(window.isValid(),
                 qPrintable(QStringLiteral("window %1 x %2").arg(popover->width()).arg(popover->height())));
        const QImage drawn = popover->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage onScreen = RealSession::grabScreen().copy(window);
        const QRect title(0, 0, drawn.width(), WindowTitleBar::barHeight);
        const QRect lastRows(0, drawn.height() - 40, drawn.width(), 40);
        QCOMPARE(differingPixels(drawn.copy(title), onScreen.copy(title)), 0);
        QCOMPARE(differingPixels(drawn.copy(lastRows), onScreen.copy(lastRows)), 0);
        RealSession::screenshot(QStringLiteral("wayland-window"));

        // weston moves the window with the pointer while the button is held.
        const QPoint offset(-120, 90);
        const QPoint grip = window.topLeft() + QPoint(60, WindowTitleBar::barHeight / 2);
        RealSession::moveTo(grip);
        RealSession::settle();
        // The window asks weston to move it when the press reaches it. weston takes the pointer from the
        // window as its move begins, and follows the pointer from then: it is moved only once it has.
        PointerLeaves leaves(popover->windowHandle());
        RealSession::press();
        QVERIFY(RealSession::waitFor([&leaves] { return leaves.count > 0; }));
        for (int step = 1; step <= 8; ++step) {
            RealSession::moveTo(grip + offset * step / 8);
            RealSession::settle();
        }
        RealSession::release();
        RealSession::moveTo(pointerRest);
        QVERIFY(RealSession::waitFor([&] {
            const QImage moved = RealSession::grabScreen();
            return differingPixels(drawn.copy(title),
                                   moved.copy(QRect(window.topLeft() + offset, title.size()))) == 0;
        }));
        window.translate(offset);
        QVERIFY(popoverIsActive());

        QSignalSpy closeRequests(popover, &Popover::windowCloseRequested);
        RealSession::click(window.topLeft() + titleBar->closeButtonRect().center());
        QVERIFY(RealSession::waitFor([&] { return closeRequests.count() == 1; }));
        RealSession::moveTo(pointerRest);

        panel.appear();
        const std::optional<StatusNotifierHost::Item> item = panel.waitForItem();
        QVERIFY(item);
        QVERIFY(RealSession::waitFor([popover] { return !popover->isVisible(); }));
        QCOMPARE(popover->mode(), Popover::Mode::Popup);
        QVERIFY(waitForScreen(desktop));
        QVERIFY(panel.activate(*item, QPoint(1200, 10)));
        QVERIFY(RealSession::waitFor(popoverIsActive));
        QVERIFY(waitForArea(desktop, popover->size()).isValid());
    }

    void cleanup() {
        RealSession::screenshotIfFailed();
        // Everything is drawn in software, the frame too: no GL driver comes into the application.
        const QStringList drivers = RealSession::mappedGLDrivers();
        QVERIFY2(drivers.isEmpty(), qPrintable(QStringLiteral("GL driver loaded: ") + drivers.join(u' ')));
    }
};

TOLVIN_SESSION_TEST_MAIN(TestSessionWaylandWithoutTray,
                         RealSession::Options{.trayHost = false, .sessionBus = true, .wayland = true})
#include "tst_SessionWaylandWithoutTray.moc"
