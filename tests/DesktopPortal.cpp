/*
 * Serves a minimal settings portal on a named session-bus connection of its own. The object
 * exports Read at the portal path and claims the portal's service name, so clients asking for the
 * appearance colour scheme receive the stored value. setColorScheme updates that value and
 * broadcasts SettingChanged. The destructor releases the name and the object before closing the
 * connection.
 */
#include "DesktopPortal.h"

#include <QDBusMessage>

namespace {
const QString connectionName = QStringLiteral("tolvin-test-portal");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
} // namespace

DesktopPortal::DesktopPortal(uint colorScheme)
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName))
    , m_colorScheme(colorScheme) {
    // The object is registered before the name is claimed, so it is already there once clients can
    // find the service.
    m_bus.registerObject(portalPath, this, QDBusConnection::ExportAllSlots);
    m_bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

DesktopPortal::~DesktopPortal() {
    m_bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    m_bus.unregisterObject(portalPath);
    QDBusConnection::disconnectFromBus(connectionName);
}

void DesktopPortal::setColorScheme(uint colorScheme) {
    m_colorScheme = colorScheme;
    QDBusMessage changed = QDBusMessage::createSignal(
        portalPath, QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
    changed << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
            << QVariant::fromValue(QDBusVariant(colorScheme));
    m_bus.send(changed);
}

QDBusVariant DesktopPortal::Read(const QString &group, const QString &key) {
    if (group != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme")) {
        // Any other group or key gets a NotFound error reply, and Qt sends that reply instead of
        // the empty value returned below.
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                       QStringLiteral("no such setting"));
        return {};
    }
    // Read answers with the value inside a second variant.
    return QDBusVariant(QVariant::fromValue(QDBusVariant(m_colorScheme)));
}
