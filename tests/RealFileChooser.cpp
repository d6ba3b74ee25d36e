/*
 * Runs the desktop's file chooser for a test: the GTK back end starts first, and the portal only
 * once the back end's name is on the session bus, both with a keyfile settings backend and the
 * home folder as working folder. The chooser is ended as a user would, by a key or a pager-style
 * close request. X11 queries find the topmost managed window and whether keyboard focus sits
 * inside a given window.
 */
#include "RealFileChooser.h"

#include "RealSession.h"
#include "TestSandbox.h"

#include "Platform/ForeignDialogWindow.h"
#include "Platform/KeyboardFocus.h"
#include "Platform/X11Connection.h"
#include "Platform/XcbReply.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>

#include <utility>

#include <xcb/xcb.h>

namespace {

// Polls the session bus until the name is registered, within waitFor's default time.
bool onTheBus(const QString &name) {
    return RealSession::waitFor(
        [&] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value(); });
}

// Writes the keyfile that GSettings reads under GSETTINGS_BACKEND=keyfile, then builds an env
// command line: --chdir sets the working folder, the assignments replace the sandbox's values, and
// the last two words are the program and its own --replace option.
std::vector<std::string> withSystemData(const std::string &program) {
    // The sandbox's data folders hold neither the portal's descriptions nor GTK's schemas. The chooser
    // starts in the folder it runs in, the home folder (an open is given none by a portal before version
    // 4 of its interface); no accessibility bus is looked for.
    const QString settings =
        qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/glib-2.0/settings/keyfile");
    TestSandbox::writeFile(settings, "[org/gtk/settings/file-chooser]\nstartup-mode='cwd'\n");
    return {"env",
            "--chdir=" + QDir::homePath().toStdString(),
            "XDG_DATA_DIRS=/usr/local/share:/usr/share",
            "GSETTINGS_BACKEND=keyfile",
            "NO_AT_BRIDGE=1",
            "GDK_BACKEND=x11",
            program,
            "--replace"};
}

// Reads up to 4096 32-bit units of the property, of the given type, from offset 0; an empty array
// when there is no connection, the window is 0 or the request fails.
QByteArray property(std::uint32_t window, const QByteArray &name, std::uint32_t type) {
    const X11Connection x11 = X11Connection::ofApplication();
    if (!x11 || !window)
        return {};
    const auto reply = xcbReply(xcb_get_property_reply(
        x11.connection, xcb_get_property(x11.connection, 0, window, x11.atom(name), type, 0, 4096), nullptr));
    if (!reply)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

// Asks the window manager to close the window, as a pager does for the user: it tells the window as a
// click on the frame's close button does (WM_DELETE_WINDOW).
void askToClose(std::uint32_t window) {
    const X11Connection x11 = X11Connection::ofApplication();
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = x11.atom(QByteArrayLiteral("_NET_CLOSE_WINDOW"));
    message.data.data32[0] = KeyboardFocus::serverTime();
    // Under EWMH, source indication 2 marks the request as coming from a pager; word 0 carries the
    // current server time.
    message.data.data32[1] = 2;
    // Sent to the root with the substructure masks, so the window manager, which holds the
    // redirect, receives it.
    xcb_send_event(x11.connection, 0, x11.root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(x11.connection);
}

} // namespace

RealFileChooser::RealFileChooser() {
    m_backend = RealSession::startProgram(withSystemData("/usr/libexec/xdg-desktop-portal-gtk"));
    // Without the back end on the bus the portal is not started, and m_running stays false.
    if (!onTheBus(QStringLiteral("org.freedesktop.impl.portal.desktop.gtk")))
        return;
    m_portal = RealSession::startProgram(withSystemData("/usr/libexec/xdg-desktop-portal"));
    m_running = onTheBus(QStringLiteral("org.freedesktop.portal.Desktop"));
}

RealFileChooser::~RealFileChooser() {
    RealSession::stopProgram(m_portal);
    RealSession::stopProgram(m_backend);
}

bool RealFileChooser::end(Ending ending, std::uint32_t window) {
    // As a user, after the application has had word of the chooser showing.
    RealSession::settle();
    switch (ending) {
    case Ending::Escape:
        RealSession::key(Qt::Key_Escape);
        break;
    case Ending::CloseButton:
        askToClose(window);
        break;
    case Ending::CancelButton:
        RealSession::key(Qt::Key_C, Qt::AltModifier);
        break;
    }
    // Waits up to 30 seconds for the window to stop showing; on timeout std::exchange zeroes
    // m_backend, so the destructor gets 0 in its place.
    if (RealSession::waitFor([window] { return !ForeignDialogWindow::shows(window); }, 30'000))
        return true;
    RealSession::stopProgram(std::exchange(m_backend, 0));
    return false;
}

std::uint32_t RealFileChooser::topmostWindow() {
    const X11Connection x11 = X11Connection::ofApplication();
    const QByteArray stacking =
        property(x11.root, QByteArrayLiteral("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    if (stacking.size() < 4)
        return 0;
    // EWMH lists the stacking from bottom to top, so the last 32-bit window id is the topmost;
    // fewer than 4 bytes means no window.
    return *reinterpret_cast<const std::uint32_t *>(stacking.constData() + stacking.size() - 4);
}

bool RealFileChooser::keyboardIsIn(std::uint32_t window) {
    const X11Connection x11 = X11Connection::ofApplication();
    if (!x11 || !window)
        return false;
    const auto focus =
        xcbReply(xcb_get_input_focus_reply(x11.connection, xcb_get_input_focus(x11.connection), nullptr));
    xcb_window_t inside = focus ? focus->focus : XCB_NONE;
    // Climbs from the focused window through its parents and stops at the window, at the root, or
    // where focus or a query gives none; focus on a child of the window therefore counts.
    while (inside != XCB_NONE && inside != x11.root && inside != window) {
        const auto tree =
            xcbReply(xcb_query_tree_reply(x11.connection, xcb_query_tree(x11.connection, inside), nullptr));
        inside = tree ? tree->parent : XCB_NONE;
    }
    return inside == window;
}
