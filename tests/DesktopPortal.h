#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QObject>

// The desktop's settings portal, played by the test on the session bus: it publishes the colour scheme
// (org.freedesktop.appearance color-scheme: 0 no preference, 1 dark, 2 light) and announces its changes.
class DesktopPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    explicit DesktopPortal(uint colorScheme);
    ~DesktopPortal() override;

    void setColorScheme(uint colorScheme);

public Q_SLOTS:
    QDBusVariant Read(const QString &group, const QString &key);

private:
    QDBusConnection m_bus;
    uint m_colorScheme;
};
