#include "GlobalClickMonitor.h"

#include "X11RawButtons.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMetaMethod>

namespace {
constexpr int leftButton = 1;
constexpr int rightButton = 3;
} // namespace

std::unique_ptr<GlobalClickMonitor> GlobalClickMonitor::create() {
    X11RawButtons *buttons = X11RawButtons::instance();
    if (!buttons)
        return nullptr;
    std::unique_ptr<GlobalClickMonitor> monitor(new GlobalClickMonitor);
    connect(buttons, &X11RawButtons::pressed, monitor.get(), &GlobalClickMonitor::buttonPressed);
    return monitor;
}

void GlobalClickMonitor::buttonPressed(int button) {
    if ((button != leftButton && button != rightButton) ||
        !isSignalConnected(QMetaMethod::fromSignal(&GlobalClickMonitor::mouseDown)))
        return;
    // A raw press tells no place: the pointer is still where it went down. The application's window there,
    // if any, is found down the display's own window tree, so an icon embedded in a tray counts too.
    const QPoint position = QCursor::pos();
    if (QGuiApplication::topLevelAt(position))
        return;
    Q_EMIT mouseDown(position, button == leftButton ? Qt::LeftButton : Qt::RightButton);
}
