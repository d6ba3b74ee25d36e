/*
 * Finds windows on a Wayland session's screen by comparing screen grabs: the bounding box of the
 * changed pixels, a count of pixels beyond a shade's difference, and polling waits until a change
 * of the expected size appears or the screen returns to an earlier picture.
 */
#include "WaylandScreen.h"

#include "RealSession.h"

#include <QPainter>
#include <QRegion>

namespace WaylandScreen {

namespace {
// A 64×64 square centred on the pointer's rest, x 1246–1309 and y 765–828, always left out so the
// pointer never counts as a change.
const QRect pointerArea(pointerRest - QPoint(32, 32), QSize(64, 64));
} // namespace

QRect changedArea(const QImage &before, const QImage &after, const QRect &leftOut) {
    const QRegion leftOutRegion = QRegion(leftOut) + pointerArea;
    QRect area;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            // The comparison is exact and loops over after's size; each differing pixel widens the
            // bounding box through the union.
            if (before.pixel(x, y) != after.pixel(x, y) && !leftOutRegion.contains(QPoint(x, y)))
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

int differingPixels(const QImage &a, const QImage &b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // A pixel counts when any colour channel differs by more than 8, so red 100 against
            // 108 does not count but against 109 does; alpha is ignored.
            if (qAbs(qRed(p) - qRed(q)) > 8 || qAbs(qGreen(p) - qGreen(q)) > 8 ||
                qAbs(qBlue(p) - qBlue(q)) > 8)
                ++count;
        }
    }
    return count;
}

QRect waitForArea(const QImage &before, const QSize &size, const QRect &leftOut) {
    QRect area;
    const bool found = RealSession::waitFor(
        [&] {
            area = changedArea(before, RealSession::grabScreen(), leftOut);
            // The popover's rounded edge leaves its outermost pixels clear.
            return qAbs(area.width() - size.width()) <= 2 && qAbs(area.height() - size.height()) <= 2;
        },
        5000);
    // On time-out, the result is empty even when some change was seen.
    return found ? area : QRect();
}

bool waitForScreen(const QImage &before, const QRect &leftOut) {
    return RealSession::waitFor(
        [&] { return changedArea(before, RealSession::grabScreen(), leftOut).isEmpty(); });
}

bool waitForEmptyDesktop() {
    QImage desktop = RealSession::grabScreen();
    // The bottom row keeps what the screen shows now; every other pixel must become the desktop
    // colour.
    QPainter(&desktop).fillRect(desktop.rect().adjusted(0, 0, 0, -1), QColor(RealSession::waylandDesktop));
    return waitForScreen(desktop);
}

} // namespace WaylandScreen
