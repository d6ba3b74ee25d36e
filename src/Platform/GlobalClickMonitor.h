#pragma once

#include <QObject>
#include <QPoint>

#include <memory>

// Left and right presses on windows of other applications, seen without taking them: the press still
// reaches what was clicked. Presses on the application's own windows (the popover, its menus, an icon the
// tray embeds) are not reported, nor any while nothing is connected to mouseDown().
class GlobalClickMonitor : public QObject {
    Q_OBJECT

public:
    // Null where the desktop tells a client of no presses elsewhere (offscreen, Wayland).
    static std::unique_ptr<GlobalClickMonitor> create();

Q_SIGNALS:
    // Where the pointer is (global coordinates), and which button.
    void mouseDown(const QPoint &position, Qt::MouseButton button);

private:
    GlobalClickMonitor() = default;
    void buttonPressed(int button);
};
