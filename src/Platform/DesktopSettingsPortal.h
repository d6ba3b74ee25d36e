#pragma once

#include <QDBusVariant>
#include <QList>
#include <QObject>
#include <QString>

#include <utility>

// Settings the desktop publishes through the XDG desktop portal (org.freedesktop.portal.Settings) on the
// session bus: reads a few keys once and follows their changes while the application runs.
class DesktopSettingsPortal : public QObject {
    Q_OBJECT

public:
    // A setting, by its group (namespace) and key.
    using Setting = std::pair<QString, QString>;

    explicit DesktopSettingsPortal(QList<Setting> settings, QObject *parent = nullptr);

    // Asks the portal for each setting and follows their changes; the answers come later, through
    // settingRead(). Without a session bus nothing is read.
    void start();

    // A value as the portal sends it, without the variants that Read wraps it in.
    static QVariant unwrapped(QVariant value);

Q_SIGNALS:
    // The value of one of the settings, as first read or as changed since.
    void settingRead(const QString &group, const QString &key, const QVariant &value);

private Q_SLOTS:
    void settingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    QList<Setting> m_settings;
    bool m_started = false;
};
