/*
 * Replays a WAYLAND_DEBUG=client log line by line, keeping only the client's requests and tracking
 * by object id the surfaces, regions, shm buffers, xdg roles and KWin blur objects they name.
 * Surfaces are recorded in creation order, with a parallel flag list marking those given an
 * xdg_toplevel. Double-buffered state (attached buffer, buffer scale, blur) is held pending and
 * applied on the surface's commit, which records a picture when a buffer was attached. Only the
 * top-level surfaces are returned.
 */
#include "WaylandProtocolLog.h"

#include <QHash>
#include <QRegularExpression>

#include <optional>

namespace WaylandProtocolLog {

namespace {

// A request as the log shows it: " -> wl_surface@18.attach(wl_buffer@35, 0, 0)".
struct Request {
    QByteArray interface;
    quint32 id = 0;
    QByteArray name;
    QByteArray arguments;
};

std::optional<Request> request(const QByteArray &line) {
    // Only request lines carry the " -> " arrow, so events and other output are skipped; the
    // greedy argument capture runs to the last closing parenthesis on the line.
    static const QRegularExpression pattern(QStringLiteral(R"( -> (\w+)@(\d+)\.(\w+)\((.*)\)\s*$)"));
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(line));
    if (!match.hasMatch())
        return std::nullopt;
    return Request{match.captured(1).toUtf8(), match.captured(2).toUInt(), match.captured(3).toUtf8(),
                   match.captured(4).toUtf8()};
}

// The ids of the objects among a request's arguments, in order; 0 for each nil.
QList<quint32> objects(const QByteArray &arguments) {
    // A nil matches without a capture, and toUInt of the empty text gives 0. Example: "new id
    // xdg_surface@20, wl_surface@18" gives [20, 18].
    static const QRegularExpression pattern(QStringLiteral(R"((?:\w+@(\d+))|\bnil\b)"));
    QList<quint32> ids;
    for (const QRegularExpressionMatch &match : pattern.globalMatch(QString::fromUtf8(arguments)))
        ids << match.captured(1).toUInt();
    return ids;
}

// The plain numbers among a request's arguments, in order.
QList<int> numbers(const QByteArray &arguments) {
    QList<int> values;
    for (const QByteArray &argument : arguments.split(',')) {
        bool isNumber = false;
        // Objects, strings and fixed-point values fail the whole-field conversion and are dropped,
        // so "wl_buffer@35, 0, 0" gives [0, 0].
        const int value = argument.trimmed().toInt(&isNumber);
        if (isNumber)
            values << value;
    }
    return values;
}

// What the compositor is asked to blur behind a surface: nothing, a region, or (nil) the whole surface.
struct BlurArea {
    bool whole = false;
    QRegion region;
    QRegion within(const QSize &size) const {
        // A region of 0,0 500×500 on a 400×300 surface gives 400×300; a whole-surface blur always
        // gives exactly the surface.
        return whole ? QRegion(QRect(QPoint(), size)) : region & QRect(QPoint(), size);
    }
};

struct SurfaceState {
    qsizetype index = -1; // in the surfaces made
    std::optional<QSize> attached;
    int bufferScale = 1;
    std::optional<int> pendingBufferScale;
    std::optional<BlurArea> pendingBlur; // taken on the next commit; an empty area for none
    BlurArea blur;
};

struct BlurState {
    quint32 surface = 0;
    BlurArea pending;
};

} // namespace

QList<WindowSurface> windowSurfaces(const QByteArray &log) {
    QList<WindowSurface> made;
    QList<bool> topLevel;
    QHash<quint32, SurfaceState> surfaces;
    QHash<quint32, BlurState> blurs;
    QHash<quint32, QRegion> regions;
    QHash<quint32, QSize> buffers;
    QHash<quint32, quint32> shellSurfaces; // xdg_surface -> wl_surface
    QHash<quint32, quint32> topLevels;     // xdg_toplevel -> wl_surface
    for (const QByteArray &line : log.split('\n')) {
        const std::optional<Request> r = request(line);
        if (!r)
            continue;
        const QList<quint32> ids = objects(r->arguments);
        const QList<int> values = numbers(r->arguments);
        if (r->interface == "wl_compositor" && r->name == "create_surface" && !ids.isEmpty()) {
            // A reused id starts over with fresh state and a new record; the old record stays in
            // made.
            surfaces[ids[0]] = SurfaceState{made.size()};
            made << WindowSurface{};
            topLevel << false;
        } else if (r->interface == "wl_compositor" && r->name == "create_region" && !ids.isEmpty()) {
            regions[ids[0]] = QRegion();
        } else if (r->interface == "wl_region" && values.size() == 4) {
            const QRect rect(values[0], values[1], values[2], values[3]);
            if (r->name == "add")
                regions[r->id] += rect;
            else if (r->name == "subtract")
                regions[r->id] -= rect;
        } else if (r->interface == "wl_shm_pool" && r->name == "create_buffer" && !ids.isEmpty() &&
                   values.size() >= 4) {
            // The arguments are the new buffer, offset, width, height, stride and format, so the
            // numbers are [offset, width, height, …].
            buffers[ids[0]] = QSize(values[1], values[2]);
        } else if (r->interface == "xdg_wm_base" && r->name == "get_xdg_surface" && ids.size() == 2) {
            shellSurfaces[ids[0]] = ids[1];
        } else if (r->interface == "xdg_surface" && r->name == "get_toplevel" && !ids.isEmpty()) {
            // Chains the new toplevel to its wl_surface through the xdg_surface and flags that
            // surface's record as a window.
            topLevels[ids[0]] = shellSurfaces.value(r->id);
            if (surfaces.contains(topLevels[ids[0]]))
                topLevel[surfaces[topLevels[ids[0]]].index] = true;
        } else if (r->interface == "xdg_toplevel" && r->name == "set_title") {
            // The title is whatever lies between the first and last quote, so inner quotes stay;
            // with no quote, both indexes are -1 and nothing is set.
            const qsizetype first = r->arguments.indexOf('"');
            const qsizetype last = r->arguments.lastIndexOf('"');
            if (surfaces.contains(topLevels.value(r->id)) && last > first)
                made[surfaces[topLevels[r->id]].index].title =
                    QString::fromUtf8(r->arguments.mid(first + 1, last - first - 1));
        } else if (r->interface == "org_kde_kwin_blur_manager" && r->name == "create" && ids.size() == 2) {
            // The arguments are the new blur object and its surface; both counters rise, and only
            // release lowers the live one.
            blurs[ids[0]] = BlurState{ids[1]};
            if (surfaces.contains(ids[1])) {
                ++made[surfaces[ids[1]].index].blurObjects;
                ++made[surfaces[ids[1]].index].blurObjectsLive;
            }
        } else if (r->interface == "org_kde_kwin_blur_manager" && r->name == "unset" && !ids.isEmpty()) {
            if (surfaces.contains(ids[0]))
                surfaces[ids[0]].pendingBlur = BlurArea{};
        } else if (r->interface == "org_kde_kwin_blur" && blurs.contains(r->id)) {
            // This object's commit only hands its pending area to the surface, which takes it on
            // its own next commit.
            BlurState &blur = blurs[r->id];
            // A nil region means the whole surface; otherwise the region's current content is
            // copied, so a later add or subtract on it changes nothing here.
            if (r->name == "set_region" && !ids.isEmpty())
                blur.pending = ids[0] ? BlurArea{false, regions.value(ids[0])} : BlurArea{true, {}};
            else if (r->name == "commit" && surfaces.contains(blur.surface))
                surfaces[blur.surface].pendingBlur = blur.pending;
            if (r->name == "release") {
                // The compositor forgets the blur with its object.
                if (surfaces.contains(blur.surface)) {
                    SurfaceState &surface = surfaces[blur.surface];
                    // emplace leaves an empty area pending and clears the current blur at once, so
                    // the next commit also keeps no blur.
                    surface.blur = surface.pendingBlur.emplace();
                    --made[surface.index].blurObjectsLive;
                }
                blurs.remove(r->id);
            }
        } else if (r->interface == "wl_surface" && surfaces.contains(r->id)) {
            SurfaceState &surface = surfaces[r->id];
            if (r->name == "attach" && !ids.isEmpty()) {
                surface.attached = ids[0] ? std::optional<QSize>(buffers.value(ids[0])) : std::nullopt;
            } else if (r->name == "set_buffer_scale" && values.size() == 1 && values[0] > 0) {
                // A scale of zero or less is never stored, which keeps the division at commit from
                // dividing by zero.
                surface.pendingBufferScale = values[0];
            } else if (r->name == "commit") {
                // Blur and scale are applied before the picture is taken, so each picture reflects
                // the state its own commit set.
                if (surface.pendingBlur)
                    surface.blur = *std::exchange(surface.pendingBlur, std::nullopt);
                if (surface.pendingBufferScale)
                    surface.bufferScale = *std::exchange(surface.pendingBufferScale, std::nullopt);
                if (surface.attached) {
                    // An 800×600 buffer at scale 2 gives a 400×300 surface, and the blur is
                    // clipped to that size.
                    const QSize size = *surface.attached / surface.bufferScale;
                    made[surface.index].pictures << Picture{size, surface.blur.within(size)};
                }
                // A commit without a fresh attach records no picture.
                surface.attached.reset();
            } else if (r->name == "destroy") {
                made[surface.index].destroyed = true;
                // Later requests on this id are ignored until a surface is made under it again;
                // the record keeps its pictures.
                surfaces.remove(r->id);
            }
        }
    }
    QList<WindowSurface> windows;
    for (qsizetype i = 0; i < made.size(); ++i) {
        if (topLevel[i])
            windows << made[i];
    }
    return windows;
}

bool boundGlobal(const QByteArray &log, const QByteArray &interface) {
    for (const QByteArray &line : log.split('\n')) {
        const std::optional<Request> r = request(line);
        // Matching the name together with its quotes keeps one interface from matching another
        // whose name contains it, such as wl_output inside zxdg_output_manager_v1.
        if (r && r->interface == "wl_registry" && r->name == "bind" &&
            r->arguments.contains('"' + interface + '"'))
            return true;
    }
    return false;
}

} // namespace WaylandProtocolLog
