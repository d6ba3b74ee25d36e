#pragma once

#include <QDBusVariant>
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

private Q_SLOTS:
    void settingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void setScheme(Scheme scheme);

    Scheme m_scheme = Scheme::Unknown;
    bool m_started = false;
};
