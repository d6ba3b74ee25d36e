#include "KeyboardFocus.h"

#include "XcbReply.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

namespace {

xcb_connection_t *x11Connection() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Errors (the window went meanwhile) are read here rather than reported as the toolkit's. The X server
// ignores a focus change stamped earlier than the last one.
void setInputFocus(xcb_connection_t *connection, uint32_t window, uint8_t revertTo, uint32_t time) {
    const auto error = xcbReply(
        xcb_request_check(connection, xcb_set_input_focus_checked(connection, revertTo, window, time)));
    Q_UNUSED(error)
}

} // namespace

void KeyboardFocus::take(QWindow *window) {
    xcb_connection_t *connection = x11Connection();
    if (!connection) {
        window->requestActivate();
        return;
    }
    const auto focus =
        xcbReply(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    const auto id = uint32_t(window->winId());
    // Taken again after the window was hidden a while (a modal panel): the window to give it back to is
    // still the first one.
    if (!m_window) {
        const bool elsewhere = focus && focus->focus != id;
        m_previous = elsewhere ? focus->focus : uint32_t(XCB_NONE);
        m_previousRevertTo = elsewhere ? focus->revert_to : uint8_t(XCB_INPUT_FOCUS_POINTER_ROOT);
    }
    m_window = id;
    // The current time: the click that asked for it may have come over D-Bus, later than any event the
    // toolkit saw.
    setInputFocus(connection, id, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
}

void KeyboardFocus::giveBack() {
    giveBackAt(XCB_CURRENT_TIME);
}

void KeyboardFocus::giveBackBefore(uint32_t pressTime) {
    giveBackAt(pressTime > 1 ? pressTime - 1 : uint32_t(XCB_CURRENT_TIME));
}

void KeyboardFocus::giveBackAt(uint32_t time) {
    xcb_connection_t *connection = x11Connection();
    const uint32_t window = m_window;
    m_window = 0;
    if (!connection || !window || m_previous == XCB_NONE)
        return;
    const auto focus =
        xcbReply(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    // Still ours, or dropped to the root when our window went: a window another program focused keeps it.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    if (focus &&
        (focus->focus == window || focus->focus == root || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT))
        setInputFocus(connection, m_previous, m_previousRevertTo, time);
}
