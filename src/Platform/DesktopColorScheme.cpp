/*
 * Follows the portal's color-scheme setting. The constructor subscribes to a portal asked for that
 * one setting, so its group and key need no check. Each value read or changed is mapped through
 * fromPortalValue, and setScheme emits schemeChanged only on a real change.
 */
#include "DesktopColorScheme.h"

DesktopColorScheme::DesktopColorScheme(QObject *parent)
    : QObject(parent)
    , m_portal({{QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme")}}) {
    connect(&m_portal, &DesktopSettingsPortal::settingRead, this,
            [this](const QString &, const QString &, const QVariant &value) {
                setScheme(fromPortalValue(value));
            });
}

DesktopColorScheme::Scheme DesktopColorScheme::fromPortalValue(const QVariant &value) {
    bool isNumber = false;
    const uint number = DesktopSettingsPortal::unwrapped(value).toUInt(&isNumber);
    if (!isNumber)
        return Scheme::Unknown;
    switch (number) {
    case 1:
        return Scheme::Dark;
    case 2:
        return Scheme::Light;
    default:
        return Scheme::Unknown;
    }
}

void DesktopColorScheme::start() {
    m_portal.start();
}

void DesktopColorScheme::setScheme(Scheme scheme) {
    // A first Read and a later SettingChanged both giving 1 emit once, not twice.
    if (scheme == m_scheme)
        return;
    m_scheme = scheme;
    Q_EMIT schemeChanged();
}
