#pragma once

#include "DesktopSettingsPortal.h"

#include <QObject>

// The desktop's colour scheme as the XDG desktop portal publishes it (org.freedesktop.appearance
// color-scheme), followed while the application runs.
class DesktopColorScheme : public QObject {
    Q_OBJECT

public:
    enum class Scheme { Unknown, Dark, Light };

    explicit DesktopColorScheme(QObject *parent = nullptr);

    // Asks the portal on the session bus and follows its changes; the answer comes later.
    void start();

    Scheme scheme() const { return m_scheme; }

    // The portal's value: 1 prefers dark, 2 prefers light, anything else states no preference.
    static Scheme fromPortalValue(const QVariant &value);

Q_SIGNALS:
    void schemeChanged();

private:
    void setScheme(Scheme scheme);

    DesktopSettingsPortal m_portal;
    Scheme m_scheme = Scheme::Unknown;
};
