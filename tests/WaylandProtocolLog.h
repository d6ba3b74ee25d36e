#pragma once

#include <QByteArray>
#include <QList>
#include <QRegion>
#include <QSize>
#include <QString>

// What a Wayland client asked of its compositor, read from the log that libwayland writes with
// WAYLAND_DEBUG=client: the surfaces of its top-level windows, what each showed, and what the compositor
// was asked to blur behind it (KWin's org_kde_kwin_blur, whose state a surface takes on its next commit).
namespace WaylandProtocolLog {

struct Picture {
    QSize size;   // of the surface: its buffer's over the buffer's scale
    QRegion blur; // what the compositor blurs behind it, within the surface; empty for nothing
};

// One surface of a top-level window, from the request that made it to the one that destroyed it.
struct WindowSurface {
    QString title;
    QList<Picture> pictures; // each commit that showed a buffer, in order
    int blurObjects = 0;     // blur objects made for it
    int blurObjectsLive = 0; // of those, the ones not released when it was destroyed (or the log ends)
    bool destroyed = false;
};

// The surfaces of the client's top-level windows, in the order they were made.
QList<WindowSurface> windowSurfaces(const QByteArray &log);

// Whether the client bound the compositor's global of that interface.
bool boundGlobal(const QByteArray &log, const QByteArray &interface);

} // namespace WaylandProtocolLog
