#pragma once

#include "SystemDragMonitor.h"
#include "X11Connection.h"

#include <QAbstractNativeEventFilter>
#include <QTimer>

#include <cstdint>

// Drags on an X11 display. A drag's data travels through the XdndSelection selection, so a new owner
// of that selection is a new drag: XFixes reports each change of owner without grabbing anything. The
// content is then asked of the source as "text/uri-list" (converted into a window of ours, with a short
// time-out); a source that does not answer a bystander leaves only its published type list. The left
// button's release comes from the display's raw button events, which arrive during any grab.
class X11DragMonitor : public SystemDragMonitor, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // Null unless the application runs on an X11 display with XFixes and XInput 2.
    static std::unique_ptr<X11DragMonitor> create();
    ~X11DragMonitor() override;

    qint64 changeCount() const override { return m_changeCount; }
    DragPasteboard pasteboard() const override { return m_pasteboard; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    // How long a drag's source has to answer before its type list decides.
    static constexpr int contentTimeoutMs = 300;

private:
    explicit X11DragMonitor(const X11Connection &x11);
    bool start();
    void ownerChanged(uint32_t owner, uint32_t timestamp);
    void contentArrived(uint32_t property);
    void finishContent();
    void buttonReleased(int button);
    bool isOwnWindow(uint32_t window) const;
    bool ownerOffersUriList(uint32_t owner) const;

    X11Connection m_x11;
    uint32_t m_requestor = 0;
    uint32_t m_xdndSelection = 0;
    uint32_t m_xdndTypeList = 0;
    uint32_t m_uriList = 0;
    uint32_t m_property = 0;
    uint32_t m_incr = 0;
    uint32_t m_requestTime = 0;
    uint32_t m_owner = 0;
    uint8_t m_xfixesFirstEvent = 0;
    qint64 m_changeCount = 0;
    DragPasteboard m_pasteboard;
    bool m_contentPending = false;
    QTimer m_contentTimeout;
};
