/*
 * Plays a tray panel on the session bus over a named connection of its own. A watcher object,
 * moved to a dedicated thread, owns the watcher's bus name and records the items that register.
 * The host's other methods call those items' properties and dbusmenu methods, and wait for replies
 * with events running. Name and object registration runs on the watcher thread through blocking
 * queued calls, so it is finished when appear(), disappear() or hostEnds() return. The item list
 * is guarded by a mutex because items register on the watcher thread while tests read the list
 * from theirs.
 */
#include "StatusNotifierHost.h"

#include "RealSession.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace {
const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString gnomeShellService = QStringLiteral("org.gnome.Shell");

// Carries this process's pid, e.g. org.kde.StatusNotifierHost-4242.
QString hostService() {
    return QStringLiteral("org.kde.StatusNotifierHost-%1").arg(QCoreApplication::applicationPid());
}
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");

StatusNotifierHost::MenuEntry readEntry(const QDBusArgument &argument) {
    StatusNotifierHost::MenuEntry entry;
    QVariantMap properties;
    argument.beginStructure();
    // Each layout node is an (id, properties, children) structure; only the id and the properties
    // are kept.
    argument >> entry.id >> properties;
    // The children are read past; the root's children are what the tests look at.
    argument.beginArray();
    while (!argument.atEnd()) {
        // The children come wrapped in variants, and reading each one moves the argument past it.
        QDBusVariant child;
        argument >> child;
    }
    argument.endArray();
    argument.endStructure();
    entry.label = properties.value(QStringLiteral("label")).toString();
    entry.type = properties.value(QStringLiteral("type")).toString();
    // Missing enabled or visible properties count as true.
    entry.enabled = properties.value(QStringLiteral("enabled"), true).toBool();
    entry.visible = properties.value(QStringLiteral("visible"), true).toBool();
    return entry;
}
} // namespace

// The watcher's object on the bus; lives in the host's thread.
class StatusNotifierWatcherObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)

public:
    bool isHostRegistered() const {
        // Counts every read of the property. The counter is atomic because the bus reads it on the
        // watcher thread while tests read hostQuestions from theirs. The answer is always true.
        ++m_hostQuestions;
        return true;
    }
    int hostQuestions() const { return m_hostQuestions; }
    int protocolVersion() const { return 0; }
    QStringList registeredItems() const {
        QStringList names;
        for (const StatusNotifierHost::Item &item : items())
            names << item.service + item.path;
        return names;
    }

    QList<StatusNotifierHost::Item> items() const {
        QMutexLocker lock(&m_mutex);
        return m_items;
    }
    void clear() {
        QMutexLocker lock(&m_mutex);
        m_items.clear();
    }

public Q_SLOTS:
    // An item names its bus name (its object then is /StatusNotifierItem) or its object path on the
    // caller's connection.
    void RegisterStatusNotifierItem(const QString &serviceOrPath, const QDBusMessage &message) {
        StatusNotifierHost::Item item;
        // A leading slash marks an object path, and the service is then the caller's name from the
        // message. Otherwise the argument is a bus name, and the path defaults.
        if (serviceOrPath.startsWith(QLatin1Char('/')))
            item = {message.service(), serviceOrPath};
        else
            item = {serviceOrPath, QStringLiteral("/StatusNotifierItem")};
        QMutexLocker lock(&m_mutex);
        // There is no check for duplicates, so an item that registers twice is listed twice.
        m_items.append(item);
    }
    // Accepted and ignored, since isHostRegistered already answers true.
    void RegisterStatusNotifierHost(const QString &) {}

private:
    mutable std::atomic<int> m_hostQuestions = 0;
    mutable QMutex m_mutex;
    QList<StatusNotifierHost::Item> m_items;
};

StatusNotifierHost::StatusNotifierHost()
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tolvin-test-panel"))) {
    // The thread is running before the watcher moves to it, so blocking queued calls onto the
    // watcher are served.
    m_thread.start();
    m_watcher = new StatusNotifierWatcherObject;
    m_watcher->moveToThread(&m_thread);
}

StatusNotifierHost::~StatusNotifierHost() {
    // Names are released before the thread stops, because that release runs on the thread. The
    // watcher is deleted only after the thread has finished.
    disappear();
    m_thread.quit();
    m_thread.wait();
    delete m_watcher;
    QDBusConnection::disconnectFromBus(QStringLiteral("tolvin-test-panel"));
}

void StatusNotifierHost::appear(Shell shell) {
    // Items of an earlier appearance are dropped before the watcher reappears.
    m_watcher->clear();
    QMetaObject::invokeMethod(
        m_watcher,
        [this, shell] {
            // With Gnome the shell's name is taken instead of a host name. The watcher name comes
            // last, after the object is exported, so a client that sees the name finds the object
            // there.
            m_bus.registerService(shell == Shell::Gnome ? gnomeShellService : hostService());
            m_bus.registerObject(watcherPath, m_watcher,
                                 QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
            m_bus.registerService(watcherService);
        },
        Qt::BlockingQueuedConnection);
}

void StatusNotifierHost::disappear() {
    QMetaObject::invokeMethod(
        m_watcher,
        [this] {
            m_bus.unregisterService(watcherService);
            m_bus.unregisterObject(watcherPath);
            m_bus.unregisterService(gnomeShellService);
        },
        Qt::BlockingQueuedConnection);
    // Releases the host name too; in Gnome mode no host name was taken, so this unregister has
    // nothing to release.
    hostEnds();
    m_watcher->clear();
    if (!m_listenedMenu.isEmpty()) {
        m_bus.disconnect(QString(), m_listenedMenu, menuInterface, QStringLiteral("LayoutUpdated"), this,
                         SLOT(layoutUpdated(uint, int)));
        m_listenedMenu.clear();
    }
    // Starts the count from zero for the next appearance.
    m_layoutUpdates = 0;
}

void StatusNotifierHost::hostEnds() {
    QMetaObject::invokeMethod(
        m_watcher, [this] { m_bus.unregisterService(hostService()); }, Qt::BlockingQueuedConnection);
}

int StatusNotifierHost::hostQuestions() const {
    return m_watcher->hostQuestions();
}

QList<StatusNotifierHost::Item> StatusNotifierHost::items() const {
    return m_watcher->items();
}

std::optional<StatusNotifierHost::Item> StatusNotifierHost::waitForItem(int timeoutMs) {
    if (!RealSession::waitFor([this] { return !items().isEmpty(); }, timeoutMs))
        return std::nullopt;
    // Returns the oldest registered item.
    return items().constFirst();
}

QDBusMessage StatusNotifierHost::call(const QDBusMessage &message) {
    QDBusPendingCall pending = m_bus.asyncCall(message);
    // Polls with events running, so the application in this process can answer. After 30 s a
    // Timeout error reply is returned instead.
    if (!RealSession::waitFor([&] { return pending.isFinished(); }, 30'000))
        return message.createErrorReply(QDBusError::Timeout, QStringLiteral("no answer"));
    return pending.reply();
}

QVariant StatusNotifierHost::property(const Item &item, const QString &name) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        item.service, item.path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << itemInterface << name;
    const QDBusMessage reply = call(get);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Get replies with a variant, which is unwrapped so callers see the property's own value. An
    // error or empty reply gives an invalid QVariant.
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

QList<QImage> StatusNotifierHost::iconPixmaps(const Item &item) {
    const QVariant value = property(item, QStringLiteral("IconPixmap"));
    // IconPixmap is an array of (width, height, bytes) structures; a value that is not a
    // QDBusArgument gives no images.
    if (!value.canConvert<QDBusArgument>())
        return {};
    const QDBusArgument argument = value.value<QDBusArgument>();
    QList<QImage> images;
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray bytes;
        argument.beginStructure();
        argument >> width >> height >> bytes;
        argument.endStructure();
        // Entries whose byte count does not match are skipped, e.g. 16x16 needs 16*16*4 = 1024
        // bytes.
        if (width <= 0 || height <= 0 || bytes.size() != qsizetype(width) * height * 4)
            continue;
        // ARGB, 32 bits a pixel, in network byte order.
        QImage image(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const auto *pixel = reinterpret_cast<const uchar *>(bytes.constData()) + (y * width + x) * 4;
                // Bytes come in the order A, R, G, B, so pixel[0] is the alpha.
                image.setPixel(x, y, qRgba(pixel[1], pixel[2], pixel[3], pixel[0]));
            }
        }
        images.append(image);
    }
    argument.endArray();
    return images;
}

bool StatusNotifierHost::activate(const Item &item, const QPoint &at) {
    QDBusMessage activate =
        QDBusMessage::createMethodCall(item.service, item.path, itemInterface, QStringLiteral("Activate"));
    activate << at.x() << at.y();
    return call(activate).type() == QDBusMessage::ReplyMessage;
}

QString StatusNotifierHost::menuPath(const Item &item) {
    return property(item, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
}

std::optional<StatusNotifierHost::Menu> StatusNotifierHost::menu(const Item &item) {
    const QString path = menuPath(item);
    if (path.isEmpty())
        return std::nullopt;
    // Subscribes only when the path differs from the one already listened to, so repeated menu()
    // calls on one item do not count each update twice.
    if (m_listenedMenu != path) {
        m_bus.connect(item.service, path, menuInterface, QStringLiteral("LayoutUpdated"), this,
                      SLOT(layoutUpdated(uint, int)));
        m_listenedMenu = path;
    }
    QDBusMessage getLayout =
        QDBusMessage::createMethodCall(item.service, path, menuInterface, QStringLiteral("GetLayout"));
    // Parent 0 is the root, depth -1 asks for every level, and an empty list asks for every
    // property.
    getLayout << 0 << -1 << QStringList();
    const QDBusMessage reply = call(getLayout);
    // A layout reply carries exactly two arguments: the revision and the root node.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return std::nullopt;
    Menu result;
    result.revision = reply.arguments().at(0).toUInt();
    const QDBusArgument root = reply.arguments().at(1).value<QDBusArgument>();
    root.beginStructure();
    int rootId = 0;
    QVariantMap rootProperties;
    root >> rootId >> rootProperties;
    root.beginArray();
    while (!root.atEnd()) {
        QDBusVariant child;
        root >> child;
        // Each child variant holds a node structure, which readEntry reads.
        result.entries.append(readEntry(child.variant().value<QDBusArgument>()));
    }
    root.endArray();
    root.endStructure();
    return result;
}

std::optional<bool> StatusNotifierHost::aboutToShow(const Item &item, int id) {
    QDBusMessage message = QDBusMessage::createMethodCall(item.service, menuPath(item), menuInterface,
                                                          QStringLiteral("AboutToShow"));
    message << id;
    const QDBusMessage reply = call(message);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().constFirst().toBool();
}

bool StatusNotifierHost::clickMenuEntry(const Item &item, int id) {
    QDBusMessage event =
        QDBusMessage::createMethodCall(item.service, menuPath(item), menuInterface, QStringLiteral("Event"));
    // The arguments are the entry id, the event name, a data variant and a timestamp.
    event << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
    return call(event).type() == QDBusMessage::ReplyMessage;
}

void StatusNotifierHost::layoutUpdated(uint, int) {
    // The signal's arguments are ignored; only the number of signals counts.
    ++m_layoutUpdates;
}

#include "StatusNotifierHost.moc"
