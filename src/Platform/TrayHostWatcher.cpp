#include "TrayHostWatcher.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>

namespace {
const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString watcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString gnomeShellService = QStringLiteral("org.gnome.Shell");

// GNOME Shell's host runs inside the shell: one connection of the shell owns the watcher's name and the
// shell's own. The bus itself answers who owns a name, so asking never waits on the host.
bool watcherIsGnomeShells() {
    const QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    if (!bus)
        return false;
    const QString watcherOwner = bus->serviceOwner(watcherService);
    return !watcherOwner.isEmpty() && watcherOwner == bus->serviceOwner(gnomeShellService).value();
}
} // namespace

TrayHostWatcher::TrayHostWatcher(QObject *parent)
    : QObject(parent) {}

bool TrayHostWatcher::sessionHasDisplay() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

void TrayHostWatcher::start() {
    if (m_started || !sessionHasDisplay())
        return;
    m_started = true;

    connect(&m_systemTray, &SystemTraySelection::ownerChanged, this, &TrayHostWatcher::systemTrayChanged);
    m_systemTray.start();

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    m_busNameWatcher.setConnection(bus);
    m_busNameWatcher.setWatchMode(QDBusServiceWatcher::WatchForRegistration |
                                  QDBusServiceWatcher::WatchForUnregistration);
    m_busNameWatcher.addWatchedService(watcherService);
    connect(&m_busNameWatcher, &QDBusServiceWatcher::serviceRegistered, this,
            &TrayHostWatcher::askWatcherForHost);
    connect(&m_busNameWatcher, &QDBusServiceWatcher::serviceUnregistered, this,
            [this] { setStatusNotifierHost(false); });
    // A watcher may come up before any host has registered with it; the icon would then go nowhere.
    bus.connect(watcherService, watcherPath, watcherInterface, QStringLiteral("StatusNotifierHostRegistered"),
                this, SLOT(askWatcherForHost()));
    askWatcherForHost();
}

void TrayHostWatcher::askWatcherForHost() {
    QDBusMessage get = QDBusMessage::createMethodCall(watcherService, watcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << watcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    auto *call = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(get), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *finished;
        setStatusNotifierHost(!reply.isError() && reply.value().variant().toBool());
    });
}

void TrayHostWatcher::setStatusNotifierHost(bool present) {
    const bool before = isHostPresent();
    m_statusNotifierHost = present;
    m_hostTurnsClickIntoMenu = present && watcherIsGnomeShells();
    if (!before && isHostPresent())
        Q_EMIT hostAppeared();
}

void TrayHostWatcher::systemTrayChanged(bool hasOwner) {
    if (hasOwner && !m_statusNotifierHost)
        Q_EMIT hostAppeared();
}
