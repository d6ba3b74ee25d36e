#pragma once

#include <QHash>
#include <QObject>
#include <QRegion>

#include <cstdint>

class QWindow;
struct org_kde_kwin_blur;
struct org_kde_kwin_blur_manager;
struct wl_display;
struct wl_registry;

// KWin's blur behind windows under Wayland (its org_kde_kwin_blur protocol), on Qt's own connection to the
// compositor: the compositor blurs what lies behind a region of a surface that carries a blur object. Qt
// makes a window's surface anew each time the window shows, so the blur follows the window: made on each
// new surface with the region last asked for, released with the surface.
class WaylandBlur : public QObject {
    Q_OBJECT

public:
    // The application's, made on first use; nullptr where the application is no Wayland client.
    static WaylandBlur *ofApplication();
    ~WaylandBlur() override;

    // Whether the compositor offers the blur.
    bool isOffered() const { return m_manager; }

    // Asks for the blur behind the region (in the window's device pixels) of the window's surface, now
    // and on each surface the window gets from now on; an empty region asks for none.
    void setRegion(QWindow *window, const QRegion &region);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void surfaceCreated();
    void surfaceDestroyed();

private:
    struct Blur {
        QRegion region;
        org_kde_kwin_blur *object = nullptr;
    };

    explicit WaylandBlur(wl_display *display);
    static void announce(void *data, wl_registry *registry, uint32_t name, const char *interface,
                         uint32_t version);
    static void withdraw(void *data, wl_registry *registry, uint32_t name);
    // Follows the surfaces of the window's platform window, which the window makes anew when it is
    // destroyed and created again.
    void watchPlatformWindow(QWindow *window);
    // The window whose platform window is the sender of a signal.
    QWindow *senderWindow() const;
    // Gives the window's current surface, if it has one, a blur object with the window's region.
    void attach(QWindow *window);
    void sendRegion(QWindow *window, const Blur &blur);
    void release(Blur &blur);

    wl_display *m_display;
    wl_registry *m_registry = nullptr;
    org_kde_kwin_blur_manager *m_manager = nullptr;
    uint32_t m_managerName = 0;
    QHash<QWindow *, Blur> m_blurs;
};
