/*
 * Answers questions about the window system from Qt's platform name. For Wayland frames it also
 * asks, once, a separate connection which globals the compositor announces.
 */
#include "WindowSystem.h"

#include <QGuiApplication>
#include <QWindow>

#include <wayland-client.h>

#include <cstring>

namespace {

bool isWayland() {
    // Every platform name beginning with "wayland" counts, for example "wayland-egl".
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Whether the compositor announces the protocol through which it decorates its clients' windows. Qt asks
// for those decorations on every window with a frame.
bool compositorDecoratesWindows() {
    // A connection of its own to the default display, apart from Qt's; if it fails, the compositor
    // counts as not decorating.
    wl_display *display = wl_display_connect(nullptr);
    if (!display)
        return false;
    bool offered = false;
    static const wl_registry_listener listener = {
        .global =
            [](void *data, wl_registry *, uint32_t, const char *interface, uint32_t) {
                if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0)
                    *static_cast<bool *>(data) = true;
            },
        .global_remove = [](void *, wl_registry *, uint32_t) {},
    };
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &offered);
    // One roundtrip is enough for the compositor to announce every global to the listener.
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return offered;
}

} // namespace

namespace WindowSystem {

bool canPlaceWindows() {
    return !isWayland();
}

bool framesWindows() {
    if (!isWayland())
        return true;
    // Static: asked once per process, and later calls reuse the answer.
    static const bool decorated = compositorDecoratesWindows();
    return decorated;
}

bool drawsFramesOnlyWithOpenGL() {
    return isWayland();
}

QString portalWindowName(QWindow *window) {
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    // Example: a window id of 0x3a00004 gives "x11:3a00004", lower-case hex with no prefix.
    return QStringLiteral("x11:") + QString::number(window->winId(), 16);
}

} // namespace WindowSystem
