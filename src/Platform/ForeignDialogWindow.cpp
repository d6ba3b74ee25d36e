/*
 * Finds and raises a window another program shows for the application, using the application's own
 * X11 connection; each function gives false, 0 or does nothing without one. find walks the windows
 * a window manager lists, or else the root's children, skipping hidden windows and those whose
 * _NET_WM_PID is this process, and returns the first one transient for the named parent or
 * carrying the wanted title. mayHaveShown lets a caller run find again on each property change of
 * the root. activate asks a running window manager, or restacks and focuses the window itself.
 */
#include "ForeignDialogWindow.h"

#include "KeyboardFocus.h"
#include "X11Connection.h"
#include "XcbReply.h"

#include <QList>

#include <xcb/xcb.h>

#include <unistd.h>

namespace {

// The property's values as 32-bit words; empty when the window has none of that type.
QList<std::uint32_t> words(const X11Connection &x11, xcb_window_t window, xcb_atom_t property,
                           xcb_atom_t type) {
    // Anything but 32-bit values, or no reply at all, reads as empty; the length asked is in
    // 32-bit units, so at most 4096 values are read.
    const auto reply = xcbReply(xcb_get_property_reply(
        x11.connection, xcb_get_property(x11.connection, 0, window, property, type, 0, 4096), nullptr));
    if (!reply || reply->format != 32)
        return {};
    const auto *values = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    // The value length is in bytes: 12 bytes give 3 words.
    return QList<std::uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

QString title(const X11Connection &x11, xcb_window_t window) {
    const xcb_atom_t name = x11.atom(QByteArrayLiteral("_NET_WM_NAME"));
    const auto reply =
        xcbReply(xcb_get_property_reply(x11.connection,
                                        xcb_get_property(x11.connection, 0, window, name,
                                                         x11.atom(QByteArrayLiteral("UTF8_STRING")), 0, 1024),
                                        nullptr));
    // A title of another type or format is treated as none, so it matches only an empty wanted
    // title, which find never compares.
    if (!reply || reply->format != 8)
        return {};
    return QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply.get())),
                             xcb_get_property_value_length(reply.get()));
}

// The windows a window manager manages, or, where none runs, the top-level windows.
QList<std::uint32_t> clientWindows(const X11Connection &x11) {
    const xcb_atom_t clientList = x11.atom(QByteArrayLiteral("_NET_CLIENT_LIST"), true);
    if (clientList != XCB_ATOM_NONE) {
        // An empty list falls through to the tree as well, as if no window manager listed any
        // windows.
        const QList<std::uint32_t> managed = words(x11, x11.root, clientList, XCB_ATOM_WINDOW);
        if (!managed.isEmpty())
            return managed;
    }
    const auto tree =
        xcbReply(xcb_query_tree_reply(x11.connection, xcb_query_tree(x11.connection, x11.root), nullptr));
    if (!tree)
        return {};
    // The root's children include unmapped windows; find drops those through shows().
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    return QList<std::uint32_t>(children, children + xcb_query_tree_children_length(tree.get()));
}

bool windowManagerRuns(const X11Connection &x11) {
    const xcb_atom_t check = x11.atom(QByteArrayLiteral("_NET_SUPPORTING_WM_CHECK"), true);
    // Both the atom and a window in the root's property are needed, so a leftover atom alone does
    // not count as a running window manager.
    return check != XCB_ATOM_NONE && !words(x11, x11.root, check, XCB_ATOM_WINDOW).isEmpty();
}

} // namespace

namespace ForeignDialogWindow {

bool canBeSeen() {
    return bool(X11Connection::ofApplication());
}

std::uint32_t find(const QString &portalParentName, const QString &wantedTitle) {
    const X11Connection x11 = X11Connection::ofApplication();
    if (!x11)
        return 0;
    // "x11:1a00007" gives parent 0x1a00007; without the prefix, or with a part that is not hex,
    // isId stays false and only the title can match.
    bool isId = false;
    const std::uint32_t parent =
        portalParentName.startsWith(QLatin1String("x11:")) ? portalParentName.mid(4).toUInt(&isId, 16) : 0;
    const xcb_atom_t pidAtom = x11.atom(QByteArrayLiteral("_NET_WM_PID"));
    for (const std::uint32_t window : clientWindows(x11)) {
        // Windows without a PID read as 0 and are kept; the application's own windows are skipped
        // even when they carry the wanted title.
        if (!shows(window) ||
            words(x11, window, pidAtom, XCB_ATOM_CARDINAL).value(0) == std::uint32_t(getpid()))
            continue;
        const bool transientForParent =
            isId && words(x11, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW).value(0) == parent;
        // The first match in the list's order wins.
        if (transientForParent || (!wantedTitle.isEmpty() && title(x11, window) == wantedTitle))
            return window;
    }
    return 0;
}

bool mayHaveShown(const QByteArray &eventType, const void *message) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const X11Connection x11 = X11Connection::ofApplication();
    // Any property of the root counts, not just the client list or the active window, so find may
    // run more often than a window shows.
    return x11 && reinterpret_cast<const xcb_property_notify_event_t *>(event)->window == x11.root;
}

bool shows(std::uint32_t window) {
    const X11Connection x11 = X11Connection::ofApplication();
    // Window 0 never shows.
    if (!x11 || !window)
        return false;
    const auto attributes = xcbReply(xcb_get_window_attributes_reply(
        x11.connection, xcb_get_window_attributes(x11.connection, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

void activate(std::uint32_t window) {
    const X11Connection x11 = X11Connection::ofApplication();
    if (!x11 || !window)
        return;
    // With no window manager the message below would go unanswered, so the window is stacked on
    // top and focused directly, falling back to the pointer's root when it goes.
    if (!windowManagerRuns(x11)) {
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(x11.connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(x11.connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        xcb_flush(x11.connection);
        return;
    }
    // Source 2: a pager, which acts for the user; stamped now, for window managers that compare it with
    // the last user input.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = x11.atom(QByteArrayLiteral("_NET_ACTIVE_WINDOW"));
    message.data.data32[0] = 2;
    message.data.data32[1] = KeyboardFocus::serverTime();
    // No window of the application is named as the one currently active.
    message.data.data32[2] = XCB_NONE;
    // A window manager takes client messages sent to the root with these masks.
    xcb_send_event(x11.connection, 0, x11.root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(x11.connection);
}

} // namespace ForeignDialogWindow
