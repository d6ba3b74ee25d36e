#include "SessionTrayHost.h"

#include "AppFixture.h"
#include "SessionInput.h"
#include "SessionPrograms.h"
#include "SessionWindows.h"

#include "App/AppDelegate.h"
#include "App/Popover.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QWidget>

#include <algorithm>

#include "SessionDisplay.h"

namespace RealSession {

namespace {
pid_t trayHost = 0;
} // namespace

void startTrayHost() {
    if (trayHost)
        return;
    trayHost =
        startProgram({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height",
                      "24", "--SetDockType", "true", "--transparent", "false", "--tint", "0x303030"});
    if (!pollServer([] { return hasSelectionOwner("_NET_SYSTEM_TRAY_S0"); }))
        failToStart("trayer did not take the tray selection");
}

void stopTrayHost() {
    if (!trayHost)
        return;
    stopProgram(trayHost);
    trayHost = 0;
    if (!pollServer([] { return !hasSelectionOwner("_NET_SYSTEM_TRAY_S0"); }))
        failToStart("the tray selection outlived trayer");
}

QRect trayIconGeometry(const QSystemTrayIcon *icon) {
    // The icon is ready for clicks once the tray host has embedded its window, mapped it and laid it out
    // (while it makes room the icon passes through places partly off the screen): the server says where
    // it is and that it is viewable, and it is seen drawn there.
    // Read in the server's pixels, which the window's place is in whatever the application's scale.
    const auto drawnAt = [](const QRect &geometry) {
        const QImage image = grab(inputDisplay, geometry);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != image.pixel(0, 0))
                    return true;
            }
        }
        return false;
    };
    const auto embedded = [icon, &drawnAt]() -> QRect {
        const QRect geometry = icon->geometry();
        if (!geometry.isValid())
            return {};
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (const QWidget *window : windows) {
            if (qstrcmp(window->metaObject()->className(), "QSystemTrayIconSys") != 0 || !window->isVisible())
                continue;
            const QRect placed = windowArea(window->winId());
            if (placed.x() > 0 && screenArea().contains(placed) && drawnAt(placed))
                return placed;
        }
        return {};
    };
    // The tray host can still move the icon by a pixel or two after it first shows it there: a place
    // counts once it holds across a round trip through the server.
    QRect geometry;
    const bool held = waitFor([&] {
        const QRect placed = embedded();
        if (placed.isEmpty())
            return false;
        if (placed == geometry)
            return true;
        geometry = placed;
        settle();
        return false;
    });
    return held ? geometry : QRect();
}

bool startWaitingForATray(AppFixture &app) {
    app.delegate()->setTrayHostWait(std::chrono::hours(1));
    app.start();
    settle();
    return !anyWindowShows();
}

bool endTheWaitForATray(AppFixture &app) {
    app.delegate()->setTrayHostWait(std::chrono::milliseconds(0));
    return waitFor([&app] { return app.popoverIsOpen(); }) && app.popover()->mode() == Popover::Mode::Window;
}

bool anyWindowShows() {
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [](const QWidget *window) { return window->isVisible(); });
}

} // namespace RealSession
