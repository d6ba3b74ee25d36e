/*
 * Watches the X11 system tray selection of the application's screen through XFixes. start() checks
 * the extension, resolves the _NET_SYSTEM_TRAY_Sn atom, installs this object as a native event
 * filter and asks the server for owner-change events, then reads the current owner.
 * nativeEventFilter() picks out XFixes selection-notify events for that atom and emits
 * ownerChanged only when having an owner turns on or off. m_connection doubles as the started
 * flag, so the destructor removes the filter only after a successful start().
 */
#include "SystemTraySelection.h"

#include "X11Connection.h"
#include "XcbReply.h"

#include <QCoreApplication>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

SystemTraySelection::SystemTraySelection(QObject *parent)
    : QObject(parent) {}

SystemTraySelection::~SystemTraySelection() {
    if (m_connection)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool SystemTraySelection::start() {
    // A second call keeps the first setup and the owner it recorded.
    if (m_connection)
        return true;
    const X11Connection x11 = X11Connection::ofApplication();
    if (!x11)
        return false;
    xcb_connection_t *connection = x11.connection;

    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present)
        return false;
    // XFixes expects a version query before its other requests. A failed reply returns before any
    // member is set, so the object stays unstarted.
    const auto version = xcbReply(xcb_xfixes_query_version_reply(
        connection, xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
        nullptr));
    if (!version)
        return false;

    const std::uint32_t selection = x11.atom("_NET_SYSTEM_TRAY_S" + QByteArray::number(x11.screenNumber));
    if (selection == XCB_ATOM_NONE)
        return false;

    m_connection = connection;
    m_selection = selection;
    // Extension events are numbered from a base the server assigns, so the selection-notify code
    // is that base plus the XFixes offset.
    m_selectionNotifyEvent = xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
    QCoreApplication::instance()->installNativeEventFilter(this);
    xcb_xfixes_select_selection_input(connection, x11.root, m_selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // Asked after the selection is watched, so that a tray starting in between is not missed.
    const auto owner = xcbReply(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, m_selection), nullptr));
    m_hasOwner = owner && owner->owner != XCB_NONE;
    return true;
}

bool SystemTraySelection::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) {
    Q_UNUSED(result)
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit of response_type marks events another client sent with SendEvent; masking it out
    // lets those match too.
    if ((event->response_type & ~0x80) != m_selectionNotifyEvent)
        return false;
    const auto *notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
    if (notify->selection != m_selection)
        return false;
    // The signal fires only when the selection goes between owned and unowned, not when one tray
    // takes over directly from another.
    const bool hasOwner = notify->owner != XCB_NONE;
    if (hasOwner != m_hasOwner) {
        m_hasOwner = hasOwner;
        Q_EMIT ownerChanged(hasOwner);
    }
    // Other parts of the application may watch selections too.
    return false;
}
