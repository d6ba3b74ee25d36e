#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

struct xcb_connection_t;

// The X11 system tray of the display's default screen: whether a tray holds the screen's tray selection
// (_NET_SYSTEM_TRAY_Sn), and a signal when that changes. Works only on the xcb platform.
class SystemTraySelection : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit SystemTraySelection(QObject *parent = nullptr);
    ~SystemTraySelection() override;

    // Reads the selection's owner and asks the X server to report its changes. False when there is no
    // X11 connection or the server cannot report them; then nothing is watched.
    bool start();

    bool hasOwner() const { return m_hasOwner; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

Q_SIGNALS:
    void ownerChanged(bool hasOwner);

private:
    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_selection = 0;
    std::uint8_t m_selectionNotifyEvent = 0;
    bool m_hasOwner = false;
};
