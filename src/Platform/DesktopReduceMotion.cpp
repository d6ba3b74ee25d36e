/*
 * Combines three desktop sources into one flag. The portal's reduced-motion and GNOME's
 * enable-animations arrive through a DesktopSettingsPortal. kdeglobals is read at start and again
 * on each change its watcher reports. Each source keeps its own optional value, unset until it
 * gives a readable answer. isOn ORs the three, treating unset as no preference. update stores one
 * source and emits changed only when the combined flag flips.
 */
#include "DesktopReduceMotion.h"

#include "KdeConfig.h"

namespace {
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString reducedMotionKey = QStringLiteral("reduced-motion");
const QString gnomeInterfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString enableAnimationsKey = QStringLiteral("enable-animations");
const QString kdeGlobals = QStringLiteral("kdeglobals");
} // namespace

DesktopReduceMotion::DesktopReduceMotion(QObject *parent)
    : QObject(parent)
    , m_portal({{appearanceGroup, reducedMotionKey}, {gnomeInterfaceGroup, enableAnimationsKey}})
    , m_kdeGlobalsWatch({kdeGlobals}) {
    connect(&m_portal, &DesktopSettingsPortal::settingRead, this,
            [this](const QString &group, const QString &key, const QVariant &value) {
                if (group == appearanceGroup && key == reducedMotionKey)
                    update(m_reducedMotion, fromReducedMotion(value));
                else if (group == gnomeInterfaceGroup && key == enableAnimationsKey)
                    update(m_enableAnimations, fromEnableAnimations(value));
            });
    connect(&m_kdeGlobalsWatch, &KdeConfigWatcher::changed, this, &DesktopReduceMotion::readKdeGlobals);
}

DesktopReduceMotion &DesktopReduceMotion::shared() {
    // Never destroyed: it lives for the whole run.
    static DesktopReduceMotion *const instance = [] {
        auto *setting = new DesktopReduceMotion;
        setting->start();
        return setting;
    }();
    return *instance;
}

void DesktopReduceMotion::start() {
    // shared() already calls start, so later calls must do nothing; without this flag kdeglobals
    // would be read again on each call.
    if (m_started)
        return;
    m_started = true;
    m_kdeGlobalsWatch.start();
    readKdeGlobals();
    m_portal.start();
}

bool DesktopReduceMotion::isOn() const {
    return m_reducedMotion.value_or(false) || m_enableAnimations.value_or(false) ||
           m_kdeGlobals.value_or(false);
}

std::optional<bool> DesktopReduceMotion::fromReducedMotion(const QVariant &value) {
    bool isNumber = false;
    const uint number = DesktopSettingsPortal::unwrapped(value).toUInt(&isNumber);
    if (!isNumber)
        return std::nullopt;
    return number == 1;
}

std::optional<bool> DesktopReduceMotion::fromEnableAnimations(const QVariant &value) {
    const QVariant plain = DesktopSettingsPortal::unwrapped(value);
    // Only a real boolean counts: a number or string leaves the source unset rather than false.
    if (plain.metaType() != QMetaType::fromType<bool>())
        return std::nullopt;
    return !plain.toBool();
}

std::optional<bool> DesktopReduceMotion::fromKdeGlobals(const KdeConfig &config) {
    const std::optional<QString> value =
        config.value(kdeGlobals, QStringLiteral("KDE/AnimationDurationFactor"));
    bool isNumber = false;
    // A missing key gives an empty string, which does not parse, so the source stays unset. A
    // factor of 0.5 gives false, and 0 gives true.
    const double factor = value.value_or(QString()).toDouble(&isNumber);
    if (!isNumber)
        return std::nullopt;
    return factor == 0;
}

void DesktopReduceMotion::readKdeGlobals() {
    update(m_kdeGlobals, fromKdeGlobals(KdeConfig()));
}

void DesktopReduceMotion::update(std::optional<bool> &source, std::optional<bool> value) {
    // With reduced-motion already true, kdeglobals turning true leaves isOn true, so nothing is
    // emitted.
    const bool wasOn = isOn();
    source = value;
    if (isOn() != wasOn)
        Q_EMIT changed();
}
