/*
 * Reports and asks for compositing effects through xcb on the application's X connection, and
 * hands blur to WaylandBlur when there is no such connection. isActive looks for an owner of the
 * _NET_WM_CM_S<screen> selection. blursBehindWindows also needs the blur region atom, either in
 * _NET_SUPPORTED or as a root property. setBlurBehind writes that property on the window as a
 * CARDINAL list of rectangles, and setShape sets the window's bounding shape through the SHAPE
 * extension.
 */
#include "WindowCompositing.h"

#include "WaylandBlur.h"
#include "X11Connection.h"
#include "XcbReply.h"

#include <QRegion>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <vector>

namespace {

const QByteArray blurRegionName = QByteArrayLiteral("_KDE_NET_WM_BLUR_BEHIND_REGION");

bool isListed(const X11Connection &x11, xcb_atom_t atom, const QByteArray &listName) {
    // If the list's atom was never interned, no one has set the list, so it is not made just to be
    // read.
    const xcb_atom_t list = x11.atom(listName, true);
    if (list == XCB_ATOM_NONE)
        return false;
    const auto reply = xcbReply(xcb_get_property_reply(
        x11.connection, xcb_get_property(x11.connection, false, x11.root, list, XCB_ATOM_ATOM, 0, 4096),
        nullptr));
    // Only a format-32 reply can be read as atoms; any other format counts as not listed.
    if (!reply || reply->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    // The value length is in bytes: 12 bytes give 3 atoms.
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    return std::find(atoms, atoms + count, atom) != atoms + count;
}

bool isRootProperty(const X11Connection &x11, xcb_atom_t atom) {
    const auto reply = xcbReply(
        xcb_list_properties_reply(x11.connection, xcb_list_properties(x11.connection, x11.root), nullptr));
    if (!reply)
        return false;
    const xcb_atom_t *atoms = xcb_list_properties_atoms(reply.get());
    const int count = xcb_list_properties_atoms_length(reply.get());
    return std::find(atoms, atoms + count, atom) != atoms + count;
}

} // namespace

namespace WindowCompositing {

bool isActive() {
    const X11Connection x11 = X11Connection::ofApplication();
    // Without X11 the answer is yes: a Wayland compositor always draws the windows.
    if (!x11)
        return true;
    // Example: screen 0 gives "_NET_WM_CM_S0"; this atom is made if missing, since the selection
    // is only read.
    const xcb_atom_t selection = x11.atom("_NET_WM_CM_S" + QByteArray::number(x11.screenNumber));
    if (selection == XCB_ATOM_NONE)
        return false;
    const auto owner = xcbReply(xcb_get_selection_owner_reply(
        x11.connection, xcb_get_selection_owner(x11.connection, selection), nullptr));
    // A compositing manager runs exactly when some client owns that selection.
    return owner && owner->owner != XCB_NONE;
}

bool blursBehindWindows() {
    const X11Connection x11 = X11Connection::ofApplication();
    if (!x11) {
        const WaylandBlur *wayland = WaylandBlur::ofApplication();
        return wayland && wayland->isOffered();
    }
    if (!isActive())
        return false;
    // If the blur atom was never interned, no compositor can be using it.
    const xcb_atom_t blur = x11.atom(blurRegionName, true);
    // The compositor names the property among the supported ones, or puts it on the root window while
    // its blur runs.
    return blur != XCB_ATOM_NONE && (isListed(x11, blur, "_NET_SUPPORTED") || isRootProperty(x11, blur));
}

void setBlurBehind(QWindow *window, const QRegion &region) {
    const X11Connection x11 = X11Connection::ofApplication();
    if (!x11) {
        if (WaylandBlur *wayland = WaylandBlur::ofApplication())
            wayland->setRegion(window, region);
        return;
    }
    // Only a window that already has a platform window is changed, so winId names an existing
    // native window.
    if (!window || !window->handle())
        return;
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t blur = x11.atom(blurRegionName);
    if (blur == XCB_ATOM_NONE)
        return;
    if (region.isEmpty()) {
        // Deleting the property ends the blur.
        xcb_delete_property(x11.connection, id, blur);
        xcb_flush(x11.connection);
        return;
    }
    // x, y, width and height of each rectangle.
    std::vector<quint32> rectangles;
    for (const QRect &rect : region)
        rectangles.insert(rectangles.end(), {quint32(rect.x()), quint32(rect.y()), quint32(rect.width()),
                                             quint32(rect.height())});
    xcb_change_property(x11.connection, XCB_PROP_MODE_REPLACE, id, blur, XCB_ATOM_CARDINAL, 32,
                        quint32(rectangles.size()), rectangles.data());
    xcb_flush(x11.connection);
}

void setShape(QWindow *window, const QRegion &region) {
    const X11Connection x11 = X11Connection::ofApplication();
    if (!x11 || !window || !window->handle())
        return;
    const xcb_query_extension_reply_t *shape = xcb_get_extension_data(x11.connection, &xcb_shape_id);
    if (!shape || !shape->present)
        return;
    const auto id = xcb_window_t(window->winId());
    if (region.isEmpty()) {
        // A mask of None gives the window its whole rectangle back.
        xcb_shape_mask(x11.connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, id, 0, 0, XCB_NONE);
    } else {
        std::vector<xcb_rectangle_t> rectangles;
        for (const QRect &rect : region)
            rectangles.push_back(
                {qint16(rect.x()), qint16(rect.y()), quint16(rect.width()), quint16(rect.height())});
        // SO_SET replaces the previous bounding shape rather than adding to it.
        xcb_shape_rectangles(x11.connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                             XCB_CLIP_ORDERING_YX_BANDED, id, 0, 0, quint32(rectangles.size()),
                             rectangles.data());
    }
    xcb_flush(x11.connection);
}

} // namespace WindowCompositing
