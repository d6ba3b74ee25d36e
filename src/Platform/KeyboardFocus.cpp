#include "KeyboardFocus.h"

#include "X11Connection.h"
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

// Read on a connection of its own, whose events no toolkit takes.
uint32_t KeyboardFocus::serverTime() {
    static xcb_connection_t *own = nullptr;
    static xcb_window_t window = 0;
    if (!own) {
        own = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(own)) {
            xcb_disconnect(own);
            own = nullptr;
            return XCB_CURRENT_TIME;
        }
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(own)).data;
        window = xcb_generate_id(own);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(own, XCB_COPY_FROM_PARENT, window, screen->root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    }
    xcb_change_property(own, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(own);
    // Only the notice of this change: a window manager may change other properties of the window, at
    // times long past by the next reading.
    while (xcb_generic_event_t *event = xcb_wait_for_event(own)) {
        const auto owned = xcbReply(event);
        const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && notify->atom == XCB_ATOM_WM_NAME)
            return notify->time;
    }
    return XCB_CURRENT_TIME;
}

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
    // Now: the click that asked for it may have come over D-Bus, later than any event the toolkit saw.
    m_takenAt = serverTime();
    setInputFocus(connection, id, XCB_INPUT_FOCUS_POINTER_ROOT, m_takenAt);
}

void KeyboardFocus::giveBack() {
    giveBackAt(XCB_CURRENT_TIME);
}

void KeyboardFocus::giveBackAsOfTaking() {
    giveBackAt(m_takenAt);
}

void KeyboardFocus::letGo() {
    m_window = 0;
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

bool KeyboardFocus::windowManagerHasYetToAnswer() {
    const X11Connection x11 = X11Connection::ofApplication();
    const xcb_atom_t activeWindow = x11.atom(QByteArrayLiteral("_NET_ACTIVE_WINDOW"), true);
    if (activeWindow == XCB_ATOM_NONE)
        return false;
    xcb_connection_t *connection = x11.connection;
    const auto active = xcbReply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, x11.root, activeWindow, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!active || xcb_get_property_value_length(active.get()) != 4)
        return false;
    const xcb_window_t named = *static_cast<const xcb_window_t *>(xcb_get_property_value(active.get()));
    if (named != XCB_NONE) {
        const auto attributes = xcbReply(xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, named), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            return true;
    }
    const auto focus =
        xcbReply(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    return focus && (focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT ||
                     focus->focus == x11.root);
}
