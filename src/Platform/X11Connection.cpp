/*
 * Builds X11Connection from Qt's xcb connection: the screen number comes from the display name and
 * the root from the server setup. atom interns names on that same connection.
 */
#include "X11Connection.h"

#include "XcbReply.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

X11Connection X11Connection::ofApplication() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return {};
    char *host = nullptr;
    int display = 0;
    int number = 0;
    // The default display name is parsed, so ":0.1" gives screen 1; on failure screen 0 is used,
    // and on success the host string is freed.
    if (xcb_parse_display(nullptr, &host, &display, &number))
        std::free(host);
    else
        number = 0;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // rem > 1 stops at the last screen, so a number past the screen count picks the last root
    // while screenNumber keeps the parsed number.
    for (int i = 0; i < number && screens.rem > 1; ++i)
        xcb_screen_next(&screens);
    if (!screens.data)
        return {};
    return {connection, number, screens.data->root};
}

std::uint32_t X11Connection::atom(const QByteArray &name, bool onlyIfExists) const {
    if (!connection)
        return XCB_ATOM_NONE;
    const auto reply = xcbReply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, onlyIfExists, quint16(name.size()), name.constData()),
        nullptr));
    // A failed request gives no reply and so XCB_ATOM_NONE.
    return reply ? reply->atom : std::uint32_t(XCB_ATOM_NONE);
}
