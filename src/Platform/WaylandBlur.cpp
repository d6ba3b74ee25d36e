/*
 * Keeps a blur object on each surface of the windows that asked for one, on Qt's own Wayland
 * connection. The constructor reads the compositor's globals once, on a private queue, so that
 * announce has bound the blur manager before ofApplication returns; announce and withdraw then
 * follow the manager as it comes and goes. setRegion stores each window's region in m_blurs and
 * hooks that window's surface life: the PlatformSurface event filter, the platform window's
 * wlSurfaceCreated/wlSurfaceDestroyed signals and destroyed. Through these, attach makes an object
 * on each new surface and release drops it. An entry keeps its region while its object is null, so
 * the next surface or manager gets the blur back.
 */
#include "WaylandBlur.h"

#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformwindow.h>

#include "blur-client-protocol.h"
#include <wayland-client.h>

#include <cstring>

namespace {

// With a window this asks for that window's resource, and without one for a resource of the whole
// integration (wl_display, compositor); it gives null when Qt has no native interface.
void *nativeResource(const QByteArray &name, QWindow *window = nullptr) {
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    if (!native)
        return nullptr;
    return window ? native->nativeResourceForWindow(name, window)
                  : native->nativeResourceForIntegration(name);
}

wl_surface *surfaceOf(QWindow *window) {
    // A window without a platform window has no surface yet, so this gives null rather than
    // asking.
    return window->handle() ? static_cast<wl_surface *>(nativeResource("surface", window)) : nullptr;
}

// Qt's Wayland window tells when it makes and destroys its surface through signals of its own.
QObject *platformWindowOf(QWindow *window) {
    // Null when the platform window is no QObject; watchPlatformWindow then connects nothing.
    return dynamic_cast<QObject *>(window->handle());
}

} // namespace

WaylandBlur *WaylandBlur::ofApplication() {
    // The instance is parented to qGuiApp, and QPointer turns null once it is destroyed, so a
    // later call makes a new one.
    static QPointer<WaylandBlur> instance;
    // Without a QGuiApplication or a wl_display it stays null, and each call tries again.
    if (!instance && qGuiApp) {
        if (auto *display = static_cast<wl_display *>(nativeResource("wl_display")))
            instance = new WaylandBlur(display);
    }
    return instance;
}

WaylandBlur::WaylandBlur(wl_display *display)
    : QObject(qGuiApp)
    , m_display(display) {
    // The globals the compositor has now are read on a queue of ours, so that the answer is there when
    // this returns; its later news come with Qt's own events.
    wl_event_queue *queue = wl_display_create_queue(display);
    // The wrapper carries the private queue only for the request that makes the registry, so the
    // display's own events stay on Qt's queue.
    auto *wrapper = static_cast<wl_display *>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(wrapper), queue);
    m_registry = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    static const wl_registry_listener listener = {.global = announce, .global_remove = withdraw};
    wl_registry_add_listener(m_registry, &listener, this);
    // One roundtrip on the private queue delivers every global the compositor has now to announce,
    // so isOffered is correct once the constructor returns.
    wl_display_roundtrip_queue(display, queue);
    // The registry goes back to the default queue for later global events; anything still waiting
    // on the private queue is dispatched before that queue is destroyed, so no event is lost.
    wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(m_registry), nullptr);
    wl_display_dispatch_queue_pending(display, queue);
    wl_event_queue_destroy(queue);
}

WaylandBlur::~WaylandBlur() {
    // Blur objects are released before their manager is destroyed, and the requests are flushed
    // because no further dispatch may send them.
    for (Blur &blur : m_blurs)
        release(blur);
    if (m_manager)
        org_kde_kwin_blur_manager_destroy(m_manager);
    wl_registry_destroy(m_registry);
    wl_display_flush(m_display);
}

void WaylandBlur::announce(void *data, wl_registry *registry, uint32_t name, const char *interface,
                           uint32_t) {
    auto *self = static_cast<WaylandBlur *>(data);
    // Only the first manager announced is bound, at version 1; later announcements of the same
    // interface are ignored.
    if (self->m_manager || std::strcmp(interface, org_kde_kwin_blur_manager_interface.name) != 0)
        return;
    self->m_manager = static_cast<org_kde_kwin_blur_manager *>(
        wl_registry_bind(registry, name, &org_kde_kwin_blur_manager_interface, 1));
    // The blur objects made through it belong with Qt's own objects.
    wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(self->m_manager), nullptr);
    self->m_managerName = name;
    // Windows that asked for blur before the manager existed get their objects now; attach skips
    // those without a surface or with an empty region.
    for (QWindow *window : self->m_blurs.keys())
        self->attach(window);
}

void WaylandBlur::withdraw(void *data, wl_registry *, uint32_t name) {
    auto *self = static_cast<WaylandBlur *>(data);
    // Only the removal of the bound global matters; other globals come and go unnoticed.
    if (!self->m_manager || name != self->m_managerName)
        return;
    // The regions stay in m_blurs, so a later announce of a manager attaches them again.
    for (Blur &blur : self->m_blurs)
        self->release(blur);
    org_kde_kwin_blur_manager_destroy(self->m_manager);
    self->m_manager = nullptr;
}

void WaylandBlur::setRegion(QWindow *window, const QRegion &region) {
    if (!window)
        return;
    auto blur = m_blurs.find(window);
    // An empty region for a window never seen needs no entry, no filter and no connection.
    if (blur == m_blurs.end()) {
        if (region.isEmpty())
            return;
        blur = m_blurs.insert(window, {});
        window->installEventFilter(this);
        // The entry is erased when the window dies, so m_blurs never keeps a destroyed window as a
        // key; the captured pointer serves only as that key.
        connect(window, &QObject::destroyed, this, [this, window] {
            const auto it = m_blurs.find(window);
            if (it == m_blurs.end())
                return;
            release(*it);
            m_blurs.erase(it);
        });
        // The platform window may not exist yet; eventFilter calls this again on SurfaceCreated.
        watchPlatformWindow(window);
    }
    blur->region = region;
    // Without an object, attach makes one only if the stored region is non-empty, so an empty
    // region here does nothing.
    if (!blur->object) {
        attach(window);
    } else if (region.isEmpty()) {
        // unset asks the compositor to drop the blur from the surface before the object itself is
        // released.
        if (wl_surface *surface = surfaceOf(window); surface && m_manager)
            org_kde_kwin_blur_manager_unset(m_manager, surface);
        release(*blur);
    } else {
        sendRegion(window, *blur);
    }
}

bool WaylandBlur::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::PlatformSurface) {
        auto *window = static_cast<QWindow *>(watched);
        const auto blur = m_blurs.find(window);
        if (blur != m_blurs.end()) {
            if (static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceCreated) {
                watchPlatformWindow(window);
                attach(window);
            } else {
                // Any surface event other than creation (its coming destruction) releases the
                // object while the surface still exists.
                release(*blur);
            }
        }
    }
    // The event is passed on, never consumed.
    return QObject::eventFilter(watched, event);
}

void WaylandBlur::watchPlatformWindow(QWindow *window) {
    QObject *platformWindow = platformWindowOf(window);
    // Both signals are looked up by name; when the platform window lacks either, the window is
    // followed through PlatformSurface events alone.
    if (!platformWindow || platformWindow->metaObject()->indexOfSignal("wlSurfaceCreated()") < 0 ||
        platformWindow->metaObject()->indexOfSignal("wlSurfaceDestroyed()") < 0)
        return;
    // DirectConnection runs the slot as the signal is emitted, before the surface is used or gone;
    // UniqueConnection keeps repeated calls from connecting twice.
    connect(platformWindow, SIGNAL(wlSurfaceCreated()), this, SLOT(surfaceCreated()),
            Qt::ConnectionType(Qt::DirectConnection | Qt::UniqueConnection));
    connect(platformWindow, SIGNAL(wlSurfaceDestroyed()), this, SLOT(surfaceDestroyed()),
            Qt::ConnectionType(Qt::DirectConnection | Qt::UniqueConnection));
}

QWindow *WaylandBlur::senderWindow() const {
    // A linear search over the windows with blur entries; it gives null when the sender belongs to
    // none of them.
    for (QWindow *window : m_blurs.keys()) {
        if (platformWindowOf(window) == sender())
            return window;
    }
    return nullptr;
}

void WaylandBlur::surfaceCreated() {
    if (QWindow *window = senderWindow())
        attach(window);
}

void WaylandBlur::surfaceDestroyed() {
    if (QWindow *window = senderWindow())
        release(m_blurs[window]);
}

void WaylandBlur::attach(QWindow *window) {
    Blur &blur = m_blurs[window];
    // Nothing to do without a manager, with an object already made, or with an empty region.
    if (!m_manager || blur.object || blur.region.isEmpty())
        return;
    wl_surface *surface = surfaceOf(window);
    if (!surface)
        return;
    blur.object = org_kde_kwin_blur_manager_create(m_manager, surface);
    sendRegion(window, blur);
}

void WaylandBlur::sendRegion(QWindow *window, const Blur &blur) {
    auto *compositor = static_cast<wl_compositor *>(nativeResource("compositor"));
    if (!compositor)
        return;
    // Surface coordinates: the device pixels of the window's buffer over the scale the buffer is drawn at.
    const qreal bufferScale = window->handle()->devicePixelRatio();
    wl_region *area = wl_compositor_create_region(compositor);
    for (const QRect &rect : blur.region) {
        const QRect inSurface =
            QRectF(QPointF(rect.topLeft()) / bufferScale, QSizeF(rect.size()) / bufferScale).toAlignedRect();
        wl_region_add(area, inSurface.x(), inSurface.y(), inSurface.width(), inSurface.height());
    }
    org_kde_kwin_blur_set_region(blur.object, area);
    // set_region takes the region's contents, so the wl_region is destroyed at once.
    wl_region_destroy(area);
    // Takes effect with the surface's next commit: its next picture.
    org_kde_kwin_blur_commit(blur.object);
    // Flushed here because these requests are sent outside Qt's event processing and could
    // otherwise wait in the buffer.
    wl_display_flush(m_display);
}

void WaylandBlur::release(Blur &blur) {
    if (!blur.object)
        return;
    org_kde_kwin_blur_release(blur.object);
    // The pointer is cleared, so a second release of the same blur does nothing.
    blur.object = nullptr;
    wl_display_flush(m_display);
}
