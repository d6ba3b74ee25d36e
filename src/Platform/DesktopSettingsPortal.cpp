/*
 * Reads chosen settings from the XDG portal over the session bus. start subscribes to
 * SettingChanged, then sends one asynchronous Read per setting. Replies and change signals both
 * end in settingRead, with the value unwrapped. Changes to settings that were not asked for are
 * dropped.
 */
#include "DesktopSettingsPortal.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
} // namespace

DesktopSettingsPortal::DesktopSettingsPortal(QList<Setting> settings, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings)) {}

QVariant DesktopSettingsPortal::unwrapped(QVariant value) {
    // Read replies wrap the value in nested variants. Up to three layers are stripped, each either
    // a QDBusVariant or a QDBusArgument holding one. Any other value ends the loop at once.
    for (int depth = 0; depth < 3; ++depth) {
        if (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
            value = value.value<QDBusVariant>().variant();
        } else if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
            QDBusVariant inner;
            value.value<QDBusArgument>() >> inner;
            value = inner.variant();
        } else {
            break;
        }
    }
    return value;
}

void DesktopSettingsPortal::start() {
    if (m_started)
        return;
    m_started = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribing before sending the Reads means a change arriving while a Read is pending is
    // still reported.
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
    for (const auto &[group, key] : std::as_const(m_settings)) {
        QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                           QStringLiteral("Read"));
        read << group << key;
        // Each watcher is parented to this object and deleted after its reply, so a portal that
        // never answers leaves it alive until the object goes.
        auto *call = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
        connect(call, &QDBusPendingCallWatcher::finished, this,
                [this, group, key](QDBusPendingCallWatcher *finished) {
                    finished->deleteLater();
                    const QDBusPendingReply<QDBusVariant> reply = *finished;
                    if (!reply.isError())
                        Q_EMIT settingRead(group, key, unwrapped(QVariant::fromValue(reply.value())));
                });
    }
}

void DesktopSettingsPortal::settingChanged(const QString &group, const QString &key,
                                           const QDBusVariant &value) {
    if (m_settings.contains(Setting(group, key)))
        Q_EMIT settingRead(group, key, unwrapped(QVariant::fromValue(value)));
}
