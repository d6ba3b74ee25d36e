/*
 * Plays the file chooser portal on a named session-bus connection. The constructor registers this
 * object and the portal's service name, and both slots go through answer(). answer() records the
 * call and builds the request handle from the caller's unique name and handle token. It then
 * defers the Response signal to the event loop. filters() unpacks the filter option, an array of
 * (label, [(kind, pattern)]) structures, into readable strings. The destructor unregisters in
 * reverse order and drops the connection.
 */
#include "FileChooserStandIn.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QTimer>
#include <QUrl>

namespace {
const QString connectionName = QStringLiteral("tolvin-test-file-chooser");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
} // namespace

FileChooserStandIn::FileChooserStandIn()
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)) {
    m_bus.registerObject(portalPath, this, QDBusConnection::ExportAllSlots);
    m_bus.registerService(portalService);
}

FileChooserStandIn::~FileChooserStandIn() {
    m_bus.unregisterService(portalService);
    m_bus.unregisterObject(portalPath);
    QDBusConnection::disconnectFromBus(connectionName);
}

QDBusObjectPath FileChooserStandIn::OpenFile(const QString &parentWindow, const QString &title,
                                             const QVariantMap &options) {
    return answer(QStringLiteral("OpenFile"), parentWindow, title, options);
}

QDBusObjectPath FileChooserStandIn::SaveFile(const QString &parentWindow, const QString &title,
                                             const QVariantMap &options) {
    return answer(QStringLiteral("SaveFile"), parentWindow, title, options);
}

QDBusObjectPath FileChooserStandIn::answer(const QString &method, const QString &parentWindow,
                                           const QString &title, const QVariantMap &options) {
    calls.append({method, parentWindow, title, options});
    // The caller's unique bus name loses its leading colon and has its dots turned into
    // underscores, so :1.42 becomes 1_42.
    QString sender = message().service().mid(1);
    sender.replace(u'.', u'_');
    const QString handle = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                               .arg(sender, options.value(QStringLiteral("handle_token")).toString());
    // After the reply, as a portal answers once the user has chosen.
    QTimer::singleShot(0, this, [this, handle] {
        if (whileOpen)
            whileOpen();
        // Only the service name is dropped and no Response is sent, so the caller sees the portal
        // vanish while it waits.
        if (leavesTheBus) {
            m_bus.unregisterService(portalService);
            return;
        }
        QDBusMessage signal = QDBusMessage::createSignal(
            handle, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        QVariantMap results;
        // An empty path sends no uris entry at all.
        if (!path.isEmpty())
            results.insert(QStringLiteral("uris"), QStringList{QUrl::fromLocalFile(path).toString()});
        signal << response << results;
        m_bus.send(signal);
    });
    return QDBusObjectPath(handle);
}

QStringList FileChooserStandIn::filters(const QVariantMap &options) {
    QStringList found;
    if (!options.contains(QStringLiteral("filters")))
        return found;
    const QDBusArgument argument = options.value(QStringLiteral("filters")).value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QString label;
        argument.beginStructure();
        argument >> label;
        QStringList patterns;
        argument.beginArray();
        while (!argument.atEnd()) {
            uint kind = 0;
            QString pattern;
            argument.beginStructure();
            argument >> kind >> pattern;
            argument.endStructure();
            // Kind 0 keeps the bare pattern and any other kind is prefixed, so kind 1 with
            // text/plain gives 1:text/plain.
            patterns.append(kind == 0 ? pattern : QStringLiteral("%1:%2").arg(kind).arg(pattern));
        }
        argument.endArray();
        argument.endStructure();
        found.append(label + QStringLiteral(": ") + patterns.join(u' '));
    }
    argument.endArray();
    return found;
}
