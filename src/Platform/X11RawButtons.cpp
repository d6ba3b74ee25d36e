/*
 * Gives the application one shared source of raw pointer-button events, read from XInput 2 on the
 * root window. instance() builds the object lazily, checking for an X11 connection and the XInput
 * extension. start() then adds raw press and release to whatever mask this connection already
 * selected for all master devices, and installs the object as a native event filter.
 * nativeEventFilter() recognizes generic events from the XInput opcode, emits pressed or released
 * with the button number, and consumes them.
 */
#include "X11RawButtons.h"

#include "XcbReply.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

// Creation is tried once per process: after a failure, later calls return null without retrying.
// Once the application deletes the object, the QPointer turns null and later calls return null
// too.
X11RawButtons *X11RawButtons::instance() {
    // Owned by the application, made on first use.
    static QPointer<X11RawButtons> shared;
    static bool tried = false;
    if (shared)
        return shared;
    if (tried || !qGuiApp)
        return nullptr;
    tried = true;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return nullptr;
    // The extension's presence and major opcode come from the connection's extension data; generic
    // events carry that opcode to say which extension sent them.
    const xcb_query_extension_reply_t *xinput = xcb_get_extension_data(x11->connection(), &xcb_input_id);
    if (!xinput || !xinput->present)
        return nullptr;
    auto *buttons = new X11RawButtons(x11->connection(), xinput->major_opcode);
    if (!buttons->start()) {
        delete buttons;
        return nullptr;
    }
    buttons->setParent(qGuiApp);
    shared = buttons;
    return shared;
}

X11RawButtons::X11RawButtons(xcb_connection_t *connection, uint8_t xinputOpcode)
    : m_connection(connection)
    , m_xinputOpcode(xinputOpcode) {}

X11RawButtons::~X11RawButtons() {
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

bool X11RawButtons::start() {
    const uint32_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    // Added to whatever this connection selected there for the same devices.
    uint32_t mask = XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE;
    // The current selection is read back so that re-selecting keeps the bits already chosen for
    // all master devices; a failed query leaves only the raw button bits.
    const auto selected = xcbReply(xcb_input_xi_get_selected_events_reply(
        m_connection, xcb_input_xi_get_selected_events(m_connection, root), nullptr));
    if (selected) {
        xcb_input_event_mask_iterator_t it = xcb_input_xi_get_selected_events_masks_iterator(selected.get());
        for (; it.rem; xcb_input_event_mask_next(&it)) {
            // The raw button bits fit in the first 32-bit word, which is the only word merged and
            // the only one sent.
            if (it.data->deviceid == XCB_INPUT_DEVICE_ALL_MASTER && it.data->mask_len > 0)
                mask |= xcb_input_event_mask_mask(it.data)[0];
        }
    }
    // Laid out as the request expects: the mask header (device, length 1 in 4-byte units) followed
    // directly by its single mask word.
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } eventMask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, mask};
    // The checked request with xcb_request_check waits for the server, so a refused selection
    // fails here and the filter is never installed.
    const auto error = xcbReply(xcb_request_check(
        m_connection, xcb_input_xi_select_events_checked(m_connection, root, 1, &eventMask.head)));
    if (error)
        return false;
    QCoreApplication::instance()->installNativeEventFilter(this);
    return true;
}

bool X11RawButtons::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
    if (eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    // The top bit of response_type marks events sent by another client; masking it lets those
    // through as well.
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
        return false;
    auto *generic = reinterpret_cast<xcb_ge_generic_event_t *>(event);
    if (generic->extension != m_xinputOpcode)
        return false;
    // This connection asks for raw events for nothing else; the toolkit has no use for them.
    if (generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
        // detail carries the X11 button number.
        Q_EMIT pressed(int(reinterpret_cast<xcb_input_raw_button_press_event_t *>(event)->detail));
        return true;
    }
    if (generic->event_type == XCB_INPUT_RAW_BUTTON_RELEASE) {
        Q_EMIT released(int(reinterpret_cast<xcb_input_raw_button_release_event_t *>(event)->detail));
        return true;
    }
    return false;
}
