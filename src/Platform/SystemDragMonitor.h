#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

#include <memory>
#include <optional>

// What a drag in progress somewhere on the desktop offers, as far as a bystander can read it.
struct DragPasteboard {
    // The dragged URLs, when the drag's source gave them to us; absent when it would not.
    std::optional<QList<QUrl>> urls;
    // The source lists "text/uri-list" among the types it offers (read where it publishes its list).
    bool offersUriList = false;

    bool operator==(const DragPasteboard &) const = default;
};

// Watches the desktop for drags started by any application and for the left button going up, without
// grabbing anything. The drag pasteboard's change count grows by one with every drag that starts.
class SystemDragMonitor : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The monitor of this desktop: the X11 one on an X11 display (XFixes and XInput 2 present), else a
    // monitor that never reports anything (offscreen, Wayland).
    static std::unique_ptr<SystemDragMonitor> create();

    virtual qint64 changeCount() const = 0;
    // The content of the latest drag. Drags started by this application offer nothing.
    virtual DragPasteboard pasteboard() const = 0;

Q_SIGNALS:
    // A drag moved the pointer: on X11 once per new drag, as soon as its content is known.
    void mouseDragged();
    // The left button went up anywhere on the desktop.
    void mouseUp();
};
