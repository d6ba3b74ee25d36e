#include "AppFixture.h"
#include "RealSession.h"
#include "StatusNotifierHost.h"
#include "WaylandScreen.h"

#include "App/AppDelegate.h"
#include "App/Popover.h"

#include <QWindow>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;
using namespace WaylandScreen;

// The application in a Wayland session without a tray, where the popover opens as a window with the
// frame it draws itself. A run of the program decides at its first window whether it may draw frames, so
// this window comes first here, in a test program of its own, as it does in the program.
class TestSessionWaylandWithoutTray : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // All of the window's content shows inside the frame, down to the last row. A tray that comes later
    // takes over.
    void withoutATrayTheWindowShowsAllItsContent() {
        StatusNotifierHost panel;
        AppFixture app;
        // The clock of the guard against a click on the icon that closed the popover reopening it.
        std::chrono::nanoseconds now = 1h;
        app.delegate()->setMonotonicClock([&now] { return now; });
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
        const QMargins frame = popover->windowHandle()->frameMargins();
        QVERIFY(frame.top() > 0);
        // The limit the compositor may hold the window to leaves room for the frame.
        QVERIFY(popover->maximumHeight() >= popover->height() + frame.top() + frame.bottom());
        const QRect window = waitForArea(desktop, popover->size().grownBy(frame));
        QVERIFY2(window.isValid(), qPrintable(QStringLiteral("window %1 x %2 in a frame %3, %4")
                                                  .arg(popover->width())
                                                  .arg(popover->height())
                                                  .arg(frame.top())
                                                  .arg(frame.bottom())));
        const QImage drawn = popover->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect content(window.topLeft() + QPoint(frame.left(), frame.top()), popover->size());
        const QImage onScreen = RealSession::grabScreen().copy(content);
        const QRect lastRows(0, drawn.height() - 40, drawn.width(), 40);
        QCOMPARE(differingPixels(drawn.copy(lastRows), onScreen.copy(lastRows)), 0);
        RealSession::screenshot(QStringLiteral("wayland-window"));

        panel.appear();
        const std::optional<StatusNotifierHost::Item> item = panel.waitForItem();
        QVERIFY(item);
        QVERIFY(RealSession::waitFor([popover] { return !popover->isVisible(); }));
        QCOMPARE(popover->mode(), Popover::Mode::Popup);
        QVERIFY(waitForScreen(desktop));
        now += 1s;
        QVERIFY(panel.activate(*item, QPoint(1200, 10)));
        QVERIFY(RealSession::waitFor(popoverIsActive));
        QVERIFY(waitForArea(desktop, popover->size()).isValid());
    }

    void cleanup() { RealSession::screenshotIfFailed(); }
};

TOLVIN_SESSION_TEST_MAIN(TestSessionWaylandWithoutTray,
                         RealSession::Options{.trayHost = false, .sessionBus = true, .wayland = true})
#include "tst_SessionWaylandWithoutTray.moc"
