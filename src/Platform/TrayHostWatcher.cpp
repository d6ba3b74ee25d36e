/*
 * Decides whether a tray icon host exists from two sources: D-Bus questions about a
 * StatusNotifierWatcher and its hosts, and the X11 tray selection. start() hooks bus signals, each
 * of which runs askBusForHost(). That call lists the bus names and then asks the watcher's
 * IsStatusNotifierHostRegistered property, and setStatusNotifierHost() stores the outcome. Every
 * path ends in reportIfAppeared(), which emits hostAppeared() only on a change from absent to
 * present. A question counter discards answers to questions that a newer one has replaced.
 */
#include "TrayHostWatcher.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>

#include <algorithm>

namespace {
const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString busPath = QStringLiteral("/org/freedesktop/DBus");
const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString watcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString gnomeShellService = QStringLiteral("org.gnome.Shell");

// The names hosts take on the bus before they register with the watcher.
bool isHostName(const QString &name) {
    return name.startsWith(QLatin1String("org.kde.StatusNotifierHost-")) ||
           name.startsWith(QLatin1String("org.freedesktop.StatusNotifierHost-"));
}

// GNOME Shell's host runs inside the shell and takes no host name of its own: one connection of the shell
// owns the watcher's name and the shell's own. The bus itself answers who owns a name, so asking never
// waits on the host.
bool watcherIsGnomeShells() {
    const QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    if (!bus)
        return false;
    const QString watcherOwner = bus->serviceOwner(watcherService);
    // An empty watcher owner is rejected first, so that two missing names, both empty, do not
    // compare equal.
    return !watcherOwner.isEmpty() && watcherOwner == bus->serviceOwner(gnomeShellService).value();
}
} // namespace

TrayHostWatcher::TrayHostWatcher(QObject *parent)
    : QObject(parent) {}

bool TrayHostWatcher::sessionHasDisplay() {
    const QString platform = QGuiApplication::platformName();
    // Wayland platform names may carry a suffix such as "wayland-egl", hence the prefix test.
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

bool TrayHostWatcher::isHostPresent() const {
    // The X11 tray counts only after the bus has answered. Until then a tray selection owner is
    // not taken for a host, because a StatusNotifierItem host may still be found.
    return m_statusNotifierHost || (m_busAnswered && m_systemTray.hasOwner());
}

void TrayHostWatcher::start() {
    // m_started keeps repeat calls from connecting the bus signals twice.
    if (m_started || !sessionHasDisplay())
        return;
    m_started = true;

    connect(&m_systemTray, &SystemTraySelection::ownerChanged, this, &TrayHostWatcher::reportIfAppeared);
    // If this fails (no X11), hasOwner() stays false and only the bus can report a host.
    m_systemTray.start();

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // With no bus there is nothing to wait for, so the X11 tray decides alone.
        // m_reportedPresent is set without emitting, so a tray already there gives no
        // hostAppeared().
        m_busAnswered = true;
        m_reportedPresent = isHostPresent();
        return;
    }
    // The watcher, a host or GNOME Shell taking or leaving its name; a watcher may also come up before
    // any host has registered with it.
    bus.connect(busService, busPath, busService, QStringLiteral("NameOwnerChanged"), this,
                SLOT(busNameOwnerChanged(QString, QString, QString)));
    bus.connect(watcherService, watcherPath, watcherInterface, QStringLiteral("StatusNotifierHostRegistered"),
                this, SLOT(askBusForHost()));
    askBusForHost();
}

void TrayHostWatcher::busNameOwnerChanged(const QString &name, const QString &, const QString &) {
    // The old and new owners are ignored: any ownership change of a relevant name starts a fresh
    // question.
    if (name == watcherService || name == gnomeShellService || isHostName(name))
        askBusForHost();
}

void TrayHostWatcher::askBusForHost() {
    // Each question takes a new number that the callbacks compare against m_question when they
    // run. For two quick questions 1 and 2, the answer to question 1 is dropped.
    const int question = ++m_question;
    const QDBusMessage listNames =
        QDBusMessage::createMethodCall(busService, busPath, busService, QStringLiteral("ListNames"));
    auto *call = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(listNames), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, question](QDBusPendingCallWatcher *finished) {
                // deleteLater() is used because this runs inside the watcher's own finished
                // signal.
                finished->deleteLater();
                if (question != m_question)
                    return;
                const QDBusPendingReply<QStringList> reply = *finished;
                // A failed ListNames, or a bus without the watcher, counts as an answer of "no
                // host", which lets the X11 tray count.
                if (reply.isError() || !reply.value().contains(watcherService)) {
                    setStatusNotifierHost(false, false);
                    return;
                }
                askWatcherForHost(reply.value(), question);
            });
}

void TrayHostWatcher::askWatcherForHost(const QStringList &busNames, int question) {
    QDBusMessage get = QDBusMessage::createMethodCall(watcherService, watcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << watcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    // Host names come from the same ListNames reply, so this check matches the bus as it was for
    // this question.
    const bool hostHasName = std::any_of(busNames.begin(), busNames.end(), isHostName);
    auto *call = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(get), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, question, hostHasName](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                if (question != m_question)
                    return;
                const QDBusPendingReply<QDBusVariant> reply = *finished;
                // Any error, such as a watcher that does not reply, counts as "not registered".
                const bool registered = !reply.isError() && reply.value().variant().toBool();
                const bool inGnomeShell = registered && watcherIsGnomeShells();
                // A registered host counts only when a host bus name exists or GNOME Shell owns
                // the watcher. For example, a registered host with no host name, whose watcher
                // belongs to a connection other than org.gnome.Shell's, gives false.
                setStatusNotifierHost(registered && (hostHasName || inGnomeShell), inGnomeShell);
            });
}

void TrayHostWatcher::setStatusNotifierHost(bool present, bool turnsClickIntoMenu) {
    m_busAnswered = true;
    m_statusNotifierHost = present;
    // The click behaviour is cleared whenever no host is present.
    m_hostTurnsClickIntoMenu = present && turnsClickIntoMenu;
    reportIfAppeared();
}

void TrayHostWatcher::reportIfAppeared() {
    const bool present = isHostPresent();
    // Losing the host only updates m_reportedPresent, so a host that comes back later emits again.
    if (present && !m_reportedPresent)
        Q_EMIT hostAppeared();
    m_reportedPresent = present;
}
