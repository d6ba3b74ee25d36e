#include "SessionInput.h"

#include "AppFixture.h"

#include "Views/ContentView.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QStyleHints>
#include <QWindow>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <unistd.h>

#include "SessionDisplay.h"
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace RealSession {

namespace {

unsigned int buttonNumber(Qt::MouseButton button) {
    switch (button) {
    case Qt::RightButton:
        return 3;
    case Qt::MiddleButton:
        return 2;
    default:
        return 1;
    }
}

KeySym keySym(Qt::Key key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return XK_0 + (key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Escape:
        return XK_Escape;
    case Qt::Key_F4:
        return XK_F4;
    case Qt::Key_Return:
        return XK_Return;
    case Qt::Key_Enter:
        return XK_KP_Enter;
    case Qt::Key_Tab:
        return XK_Tab;
    case Qt::Key_Backspace:
        return XK_BackSpace;
    case Qt::Key_Delete:
        return XK_Delete;
    case Qt::Key_Space:
        return XK_space;
    case Qt::Key_Slash:
        return XK_slash;
    case Qt::Key_Period:
        return XK_period;
    case Qt::Key_Minus:
        return XK_minus;
    case Qt::Key_Up:
        return XK_Up;
    case Qt::Key_Down:
        return XK_Down;
    case Qt::Key_Left:
        return XK_Left;
    case Qt::Key_Right:
        return XK_Right;
    default:
        qFatal("RealSession::key: no key symbol for Qt key %d", int(key));
    }
}

void sendKey(KeySym symbol, bool down) {
    XTestFakeKeyEvent(inputDisplay, XKeysymToKeycode(inputDisplay, symbol), down ? True : False, CurrentTime);
}

QPoint pointerPosition() {
    Window root = 0, child = 0;
    int x = 0, y = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    XQueryPointer(inputDisplay, DefaultRootWindow(inputDisplay), &root, &child, &x, &y, &windowX, &windowY,
                  &mask);
    return {x, y};
}

// Sees the numbered marker client messages sent through the server (settle(), and the input thread of a
// drag, which cannot wait on the GUI thread's event loop while a drag runs its own).
class MarkerFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto *client = static_cast<const xcb_client_message_event_t *>(message);
        if (client->type != atom)
            return false;
        seen = qMax(seen.load(), client->data.data32[0]);
        return true;
    }
    Atom atom = 0;
    Window window = 0;
    std::atomic<quint32> sent = 0;
    std::atomic<quint32> seen = 0;
};

MarkerFilter *markerFilter = nullptr;

MarkerFilter &marker() {
    if (!markerFilter) {
        markerFilter = new MarkerFilter;
        markerFilter->atom = XInternAtom(inputDisplay, "_TOLVIN_TEST_SETTLE", False);
        QCoreApplication::instance()->installNativeEventFilter(markerFilter);
        auto *window = new QWindow;
        window->setFlags(Qt::Tool | Qt::FramelessWindowHint);
        window->create();
        markerFilter->window = Window(window->winId());
    }
    return *markerFilter;
}

// Sends the next marker on the connection, after what was sent on it before; gives its number.
quint32 sendMarker(Display *display) {
    const quint32 number = ++marker().sent;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = marker().window;
    event.xclient.message_type = marker().atom;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(number);
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XSync(display, False);
    return number;
}

// When the last key went to the server.
QElapsedTimer lastKey;

} // namespace

void moveTo(const QPoint &global) {
    XTestFakeMotionEvent(inputDisplay, -1, global.x(), global.y(), CurrentTime);
    flush();
}

void press(Qt::MouseButton button) {
    // Presses come at a person's pace: never closer than a tenth of a second to a press or a key, and two
    // at one spot not within the double-click interval (that would make a double click).
    static QElapsedTimer lastPress;
    static QPoint lastPosition;
    static Qt::MouseButton lastButton = Qt::NoButton;
    const QPoint position = pointerPosition();
    const QStyleHints *hints = QGuiApplication::styleHints();
    const QPoint distance = position - lastPosition;
    qint64 interval = 100;
    if (button == lastButton &&
        qMax(qAbs(distance.x()), qAbs(distance.y())) <= hints->mouseDoubleClickDistance())
        interval = hints->mouseDoubleClickInterval() + 50;
    if (lastPress.isValid())
        waitFor([&] { return lastPress.elapsed() > interval; }, int(interval) + 1000);
    if (lastKey.isValid())
        waitFor([] { return lastKey.elapsed() > 100; }, 1100);
    lastPosition = position;
    lastButton = button;
    XTestFakeButtonEvent(inputDisplay, buttonNumber(button), True, CurrentTime);
    flush();
    // The server has stamped the press by now: the next one is timed from here.
    lastPress.start();
}

void release(Qt::MouseButton button) {
    XTestFakeButtonEvent(inputDisplay, buttonNumber(button), False, CurrentTime);
    flush();
}

void click(const QPoint &global, Qt::MouseButton button) {
    moveTo(global);
    settle();
    press(button);
    release(button);
    settle();
}

void drag(const QPoint &from, const QPoint &to, int steps, const std::function<void()> &whileHeld) {
    moveTo(from);
    settle();
    press(Qt::LeftButton);
    settle();
    // Once the drag has started, the GUI thread runs the drag's own event loop until the release: the
    // moves come from a thread of their own, on a connection of their own, each one handled by Qt before
    // the next.
    std::atomic<bool> held = false;
    std::atomic<bool> done = false;
    std::thread input([&] {
        Display *display = XOpenDisplay(DisplayString(inputDisplay));
        const auto handled = [display] {
            const quint32 number = sendMarker(display);
            QDeadlineTimer deadline(30'000);
            while (marker().seen < number && !deadline.hasExpired())
                ::usleep(2'000);
        };
        for (int step = 1; step <= steps; ++step) {
            const QPoint at = from + (to - from) * step / steps;
            XTestFakeMotionEvent(display, -1, at.x(), at.y(), CurrentTime);
            handled();
        }
        if (whileHeld) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [&] {
                    whileHeld();
                    held = true;
                },
                Qt::QueuedConnection);
            QDeadlineTimer deadline(30'000);
            while (!held && !deadline.hasExpired())
                ::usleep(2'000);
        }
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        handled();
        XCloseDisplay(display);
        done = true;
    });
    waitFor([&] { return done.load(); }, 120'000);
    input.join();
    settle();
}

void key(Qt::Key key, Qt::KeyboardModifiers modifiers, const std::function<void()> &whileHeld) {
    const std::pair<Qt::KeyboardModifier, KeySym> held[] = {
        {Qt::ControlModifier, XK_Control_L}, {Qt::ShiftModifier, XK_Shift_L}, {Qt::AltModifier, XK_Alt_L}};
    for (const auto &[modifier, symbol] : held) {
        if (modifiers & modifier)
            sendKey(symbol, true);
    }
    sendKey(keySym(key), true);
    sendKey(keySym(key), false);
    if (whileHeld) {
        flush();
        whileHeld();
    }
    for (const auto &[modifier, symbol] : held) {
        if (modifiers & modifier)
            sendKey(symbol, false);
    }
    flush();
    lastKey.start();
    settle();
}

void type(const QString &text) {
    for (const QChar character : text) {
        const QChar upper = character.toUpper();
        if (character == ' ' || character == '/' || character == '.' || character == '-')
            key(Qt::Key(character.unicode()));
        else if ((upper >= 'A' && upper <= 'Z') || (upper >= '0' && upper <= '9'))
            key(Qt::Key(upper.unicode()), character.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
        else
            qFatal("RealSession::type: cannot type %s", qPrintable(QString(character)));
    }
}

bool clickShown(const AppFixture &app, const QString &name) {
    QWidget *widget = nullptr;
    if (!waitFor([&] { return (widget = app.shownInPopover(name)) && app.content()->slideOffset() == 0; }))
        return false;
    click(widget);
    return true;
}

bool chooseFromMenu(const QString &text) {
    QMenu *menu = nullptr;
    waitFor([&] {
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return menu && menu->isVisible();
    });
    if (!menu)
        return false;
    for (QAction *action : menu->actions()) {
        if (action->text() == text) {
            click(menu->mapToGlobal(menu->actionGeometry(action).center()));
            return true;
        }
    }
    return false;
}

QPoint centreOf(const QWidget *widget) {
    return widget->mapToGlobal(widget->rect().center());
}

void click(const QWidget *widget, Qt::MouseButton button) {
    click(centreOf(widget), button);
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void settle() {
    if (onWayland) {
        flush();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return;
    }
    // The server delivers a client's events in order: once a marker sent after the input has reached
    // Qt, so has everything the input caused.
    const quint32 number = sendMarker(inputDisplay);
    if (!waitFor([number] { return marker().seen >= number; }, 30'000))
        qWarning("RealSession::settle: the marker never arrived");
    // What the input posted (queued calls, deferred layouts) runs too.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // And the server has handled what the application sent in answer, to itself or to other programs
    // (a drag's status to its source, say), before any input that follows.
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_connection_t *connection = x11->connection();
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
}

} // namespace RealSession
