#pragma once

#include "DesktopSettingsPortal.h"
#include "KdeConfigWatcher.h"

#include <QObject>

#include <optional>

class KdeConfig;

// The desktop's setting that asks applications for less motion, where the desktop publishes one: the
// XDG desktop portal's reduced-motion (org.freedesktop.appearance), GNOME's enable-animations
// (org.gnome.desktop.interface, through the same portal) and KDE's animation speed
// (AnimationDurationFactor in the [KDE] group of kdeglobals, 0 for instant). Followed while the
// application runs. Any of them asking for less motion turns it on.
class DesktopReduceMotion : public QObject {
    Q_OBJECT

public:
    explicit DesktopReduceMotion(QObject *parent = nullptr);

    // The application's instance, started on first use.
    static DesktopReduceMotion &shared();

    // Reads the portal and kdeglobals and follows their changes; the portal answers later.
    void start();

    bool isOn() const;

    // The portal's reduced-motion value: 1 asks for less motion; anything else states no preference.
    static std::optional<bool> fromReducedMotion(const QVariant &value);
    // GNOME's enable-animations: false asks for less motion.
    static std::optional<bool> fromEnableAnimations(const QVariant &value);
    // KDE's configuration: AnimationDurationFactor 0 in the [KDE] group of kdeglobals asks for less motion.
    static std::optional<bool> fromKdeGlobals(const KdeConfig &config);

Q_SIGNALS:
    void changed();

private:
    void readKdeGlobals();
    void update(std::optional<bool> &source, std::optional<bool> value);

    DesktopSettingsPortal m_portal;
    KdeConfigWatcher m_kdeGlobalsWatch;
    std::optional<bool> m_reducedMotion;
    std::optional<bool> m_enableAnimations;
    std::optional<bool> m_kdeGlobals;
    bool m_started = false;
};
