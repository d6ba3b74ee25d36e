#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

struct xcb_connection_t;

// The pointer's buttons going down and up anywhere on an X11 display, read from XInput 2 raw events on the
// root window: they arrive whatever window the pointer is over and during any grab, and reading them takes
// nothing from the window that gets the click. One for the application, shared by whoever watches buttons.
class X11RawButtons : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // Null unless the application runs on an X11 display with XInput 2.
    static X11RawButtons *instance();
    ~X11RawButtons() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

Q_SIGNALS:
    // X11's button numbers: 1 left, 2 middle, 3 right.
    void pressed(int button);
    void released(int button);

private:
    X11RawButtons(xcb_connection_t *connection, uint8_t xinputOpcode);
    bool start();

    xcb_connection_t *m_connection;
    uint8_t m_xinputOpcode;
};
