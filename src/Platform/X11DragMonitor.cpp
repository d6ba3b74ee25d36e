/*
 * Watches the XDND drags of other clients on X11. XFixes reports each new owner of XdndSelection
 * to a hidden window of ours. ownerChanged then asks the source to convert the selection to
 * text/uri-list into our property, and contentArrived reads the URLs. finishContent, also reached
 * on timeout, falls back to the source's XdndTypeList and emits mouseDragged. A left-button
 * release from X11RawButtons cancels any wait and emits mouseUp. m_contentPending and
 * m_requestTime tie each SelectionNotify to the latest request.
 */
#include "X11DragMonitor.h"

#include "X11RawButtons.h"
#include "XcbReply.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QMimeData>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <memory>

namespace {

// The largest content read at once (in 32-bit units): a drag of a few folders is far smaller.
constexpr uint32_t maximumPropertyLength = 256 * 1024;
// X numbers the left button 1.
constexpr int leftButton = 1;

} // namespace

std::unique_ptr<X11DragMonitor> X11DragMonitor::create() {
    const X11Connection x11 = X11Connection::ofApplication();
    if (!x11)
        return nullptr;
    std::unique_ptr<X11DragMonitor> monitor(new X11DragMonitor(x11));
    // On failure the monitor is destroyed; m_requestor is still zero if start failed before making
    // the window.
    if (!monitor->start())
        return nullptr;
    return monitor;
}

X11DragMonitor::X11DragMonitor(const X11Connection &x11)
    : m_x11(x11) {
    m_contentTimeout.setSingleShot(true);
    // The timer ends the wait for a source that answers slowly or not at all, reporting what is
    // known by then.
    m_contentTimeout.setInterval(contentTimeoutMs);
    connect(&m_contentTimeout, &QTimer::timeout, this, &X11DragMonitor::finishContent);
}

X11DragMonitor::~X11DragMonitor() {
    QCoreApplication::instance()->removeNativeEventFilter(this);
    if (m_requestor) {
        // Destroying the window also ends the XFixes selection input reported to it.
        xcb_destroy_window(m_x11.connection, m_requestor);
        xcb_flush(m_x11.connection);
    }
}

bool X11DragMonitor::start() {
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(m_x11.connection, &xcb_xfixes_id);
    X11RawButtons *buttons = X11RawButtons::instance();
    if (!xfixes || !xfixes->present || !buttons)
        return false;
    // XFixes event codes are offsets from the extension's first event.
    m_xfixesFirstEvent = xfixes->first_event;
    const auto version = xcbReply(xcb_xfixes_query_version_reply(
        m_x11.connection,
        xcb_xfixes_query_version(m_x11.connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
        nullptr));
    // The version must be asked before other XFixes requests; selection input needs major version
    // 1 or later.
    if (!version || version->major_version < 1)
        return false;

    m_xdndSelection = m_x11.atom(QByteArrayLiteral("XdndSelection"));
    m_xdndTypeList = m_x11.atom(QByteArrayLiteral("XdndTypeList"));
    m_uriList = m_x11.atom(QByteArrayLiteral("text/uri-list"));
    m_property = m_x11.atom(QByteArrayLiteral("TOLVIN_DRAG_CONTENT"));
    m_incr = m_x11.atom(QByteArrayLiteral("INCR"));
    // Any atom that could not be made ends start with failure.
    if (!m_xdndSelection || !m_xdndTypeList || !m_uriList || !m_property || !m_incr)
        return false;

    // An unmapped input-only window of ours: the XFixes notifications are reported to it and the drag's
    // content is converted into its property.
    m_requestor = xcb_generate_id(m_x11.connection);
    // Input-only, 1x1 at (-1,-1) and never mapped, so it is never seen.
    xcb_create_window(m_x11.connection, XCB_COPY_FROM_PARENT, m_requestor, m_x11.root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_xfixes_select_selection_input(m_x11.connection, m_requestor, m_xdndSelection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);

    connect(buttons, &X11RawButtons::released, this, &X11DragMonitor::buttonReleased);
    QCoreApplication::instance()->installNativeEventFilter(this);
    return true;
}

bool X11DragMonitor::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
    if (eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    const uint8_t type = event->response_type & 0x7f;
    // Events meant for the requestor are returned as handled, so Qt does not process them too.
    if (type == m_xfixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
        auto *notify = reinterpret_cast<xcb_xfixes_selection_notify_event_t *>(event);
        if (notify->window != m_requestor)
            return false;
        if (notify->selection == m_xdndSelection)
            ownerChanged(notify->owner, notify->selection_timestamp);
        return true;
    }
    if (type == XCB_SELECTION_NOTIFY) {
        auto *notify = reinterpret_cast<xcb_selection_notify_event_t *>(event);
        if (notify->requestor != m_requestor)
            return false;
        // Only a SelectionNotify stamped with the latest request's time belongs to the current
        // drag; a stale one just has its property deleted.
        if (m_contentPending && notify->time == m_requestTime)
            contentArrived(notify->property);
        else if (notify->property != XCB_ATOM_NONE)
            xcb_delete_property(m_x11.connection, m_requestor, notify->property);
        return true;
    }
    return false;
}

void X11DragMonitor::buttonReleased(int button) {
    if (button != leftButton)
        return;
    // A drag that ended before its source answered is of no more interest.
    m_contentPending = false;
    m_contentTimeout.stop();
    Q_EMIT mouseUp();
}

void X11DragMonitor::ownerChanged(uint32_t owner, uint32_t timestamp) {
    // No owner means the selection was dropped, not that a new drag began.
    if (owner == XCB_WINDOW_NONE)
        return;
    ++m_changeCount;
    m_contentTimeout.stop();
    m_contentPending = false;
    if (isOwnWindow(owner)) {
        // Our own drags (the list's reordering) are never a folder from outside.
        m_pasteboard = DragPasteboard{QList<QUrl>(), false};
        Q_EMIT mouseDragged();
        return;
    }
    m_pasteboard = DragPasteboard{};
    m_owner = owner;
    m_requestTime = timestamp;
    // The old property is deleted first, so leftovers of an earlier drag are never read as this
    // one's content.
    xcb_delete_property(m_x11.connection, m_requestor, m_property);
    // The selection's own timestamp is the conversion time, and nativeEventFilter later matches
    // the answer by it.
    xcb_convert_selection(m_x11.connection, m_requestor, m_xdndSelection, m_uriList, m_property, timestamp);
    xcb_flush(m_x11.connection);
    m_contentPending = true;
    m_contentTimeout.start();
}

void X11DragMonitor::contentArrived(uint32_t property) {
    if (property != XCB_ATOM_NONE) {
        // delete is true, so the property is removed as it is read; at most maximumPropertyLength
        // 32-bit units are read.
        const auto reply = xcbReply(
            xcb_get_property_reply(m_x11.connection,
                                   xcb_get_property(m_x11.connection, true, m_requestor, property,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, maximumPropertyLength),
                                   nullptr));
        // Content sent in pieces (INCR) or cut short is not read: the type list decides then.
        if (reply && reply->format == 8 && reply->type != XCB_ATOM_NONE && reply->bytes_after == 0 &&
            reply->type != m_incr) {
            QMimeData content;
            content.setData(QStringLiteral("text/uri-list"),
                            QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                                       xcb_get_property_value_length(reply.get())));
            // urls is set even to an empty list, which keeps finishContent from asking for the
            // type list.
            m_pasteboard.urls = content.urls();
        }
    }
    finishContent();
}

void X11DragMonitor::finishContent() {
    // Both the timer and contentArrived lead here; once the drag is finished, later calls do
    // nothing.
    if (!m_contentPending)
        return;
    m_contentPending = false;
    m_contentTimeout.stop();
    // Read only now: a source may publish its types just after it took the selection.
    if (!m_pasteboard.urls)
        m_pasteboard.offersUriList = ownerOffersUriList(m_owner);
    Q_EMIT mouseDragged();
}

bool X11DragMonitor::isOwnWindow(uint32_t window) const {
    const xcb_setup_t *setup = xcb_get_setup(m_x11.connection);
    // A window is ours when its id without the client bits equals our resource base: with base
    // 0x3a00000 and mask 0x1fffff, 0x3a00004 is ours.
    return (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

bool X11DragMonitor::ownerOffersUriList(uint32_t owner) const {
    const auto reply = xcbReply(xcb_get_property_reply(
        m_x11.connection,
        xcb_get_property(m_x11.connection, false, owner, m_xdndTypeList, XCB_ATOM_ATOM, 0, 1024), nullptr));
    if (!reply || reply->format != 32)
        return false;
    const auto *atoms = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    // Byte length over 4 gives the number of atoms.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i) {
        if (atoms[i] == m_uriList)
            return true;
    }
    return false;
}
