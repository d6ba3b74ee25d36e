/*
 * Reports workspace switches on X11 by watching the root window's _NET_CURRENT_DESKTOP on the
 * application's connection. create adds property-change events to this client's root event mask
 * and installs the monitor as a native event filter. The constructor reads the shown workspace
 * into m_shown. On each change of that property the filter reads it again, and it emits switched
 * only when the value differs. No event is ever consumed.
 */
#include "WorkspaceSwitchMonitor.h"

#include "X11Connection.h"
#include "XcbReply.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

namespace {

// The number of the workspace shown; absent where the window manager names none.
std::optional<uint32_t> currentDesktop(xcb_connection_t *connection, xcb_window_t root, xcb_atom_t atom) {
    const auto reply = xcbReply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    // Exactly 4 bytes, one CARDINAL, count as a workspace; an absent property or one of another
    // type gives none.
    if (!reply || xcb_get_property_value_length(reply.get()) != 4)
        return std::nullopt;
    return *static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
}

} // namespace

std::unique_ptr<WorkspaceSwitchMonitor> WorkspaceSwitchMonitor::create() {
    const X11Connection x11 = X11Connection::ofApplication();
    if (!x11)
        return nullptr;
    xcb_connection_t *connection = x11.connection;
    const xcb_window_t root = x11.root;
    const xcb_atom_t atom = x11.atom(QByteArrayLiteral("_NET_CURRENT_DESKTOP"));
    const auto attributes = xcbReply(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, root), nullptr));
    // Without the atom or the root's attributes nothing is changed on the server and no monitor is
    // made.
    if (atom == XCB_ATOM_NONE || !attributes)
        return nullptr;
    // Added to what this connection asked of the root window already.
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    std::unique_ptr<WorkspaceSwitchMonitor> monitor(new WorkspaceSwitchMonitor(connection, root, atom));
    // The filter is installed only after the constructor has read the value, so the first change
    // is compared with it.
    QCoreApplication::instance()->installNativeEventFilter(monitor.get());
    return monitor;
}

WorkspaceSwitchMonitor::WorkspaceSwitchMonitor(xcb_connection_t *connection, uint32_t root,
                                               uint32_t currentDesktopAtom)
    : m_connection(connection)
    , m_root(root)
    , m_currentDesktopAtom(currentDesktopAtom)
    , m_shown(currentDesktop(connection, root, currentDesktopAtom)) {}

WorkspaceSwitchMonitor::~WorkspaceSwitchMonitor() {
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

bool WorkspaceSwitchMonitor::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks events sent by another client with SendEvent; masking it lets those count
    // too.
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
    if (property->window != m_root || property->atom != m_currentDesktopAtom)
        return false;
    // Some window managers write the property again without a switch.
    const std::optional<uint32_t> shown = currentDesktop(m_connection, m_root, m_currentDesktopAtom);
    // Two absent values compare equal, while a change from a number to none, or back, counts as a
    // switch.
    if (shown == m_shown)
        return false;
    m_shown = shown;
    Q_EMIT switched();
    // Never consumed: Qt still gets the event.
    return false;
}
