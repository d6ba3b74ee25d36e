/*
 * Gives one shared instance that passes the launch-at-login setting straight to LoginItem; nothing
 * is cached, and a failed register or unregister is only reported as a line on standard output.
 */
#include "UserPreferences.h"

#include "Platform/LoginItem.h"

#include <QString>

#include <cstdio>

UserPreferences &UserPreferences::shared() {
    // Built on the first call and reused afterwards.
    static UserPreferences instance;
    return instance;
}

bool UserPreferences::launchAtLoginIsEnabled() const {
    return LoginItem::isEnabled();
}

void UserPreferences::setLaunchAtLoginIsEnabled(bool enabled) {
    QString error;
    const bool ok = enabled ? LoginItem::registerApp(&error) : LoginItem::unregisterApp(&error);
    if (!ok) {
        const QString line = QStringLiteral("Failed to %1 launch at login: %2\n")
                                 .arg(enabled ? QStringLiteral("enable") : QStringLiteral("disable"), error);
        std::fputs(line.toLocal8Bit().constData(), stdout);
        // Flushed so the line appears at once.
        std::fflush(stdout);
    }
}
