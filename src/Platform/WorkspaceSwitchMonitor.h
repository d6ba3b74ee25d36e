#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>

struct xcb_connection_t;

// Tells when the desktop shows another workspace: on X11 the window manager names the one it shows on the
// root window (_NET_CURRENT_DESKTOP), whether or not it moves the keyboard on the way.
class WorkspaceSwitchMonitor : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // Null where the window system tells a client of no workspaces (offscreen, Wayland).
    static std::unique_ptr<WorkspaceSwitchMonitor> create();
    ~WorkspaceSwitchMonitor() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

Q_SIGNALS:
    void switched();

private:
    WorkspaceSwitchMonitor(xcb_connection_t *connection, uint32_t root, uint32_t currentDesktopAtom);

    xcb_connection_t *m_connection;
    uint32_t m_root;
    uint32_t m_currentDesktopAtom;
    std::optional<uint32_t> m_shown;
};
