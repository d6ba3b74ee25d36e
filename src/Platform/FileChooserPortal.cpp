#include "FileChooserPortal.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEventLoop>
#include <QFile>
#include <QUrl>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString fileChooserInterface = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// The portal's name filter, a(sa(us)): a label and patterns, each of kind 0 (a glob) or 1 (a MIME type).
struct FilterPattern {
    uint kind = 0;
    QString pattern;
};

struct NameFilter {
    QString label;
    QList<FilterPattern> patterns;
};

} // namespace

Q_DECLARE_METATYPE(FilterPattern)
Q_DECLARE_METATYPE(NameFilter)

namespace {

QDBusArgument &operator<<(QDBusArgument &argument, const FilterPattern &pattern) {
    argument.beginStructure();
    argument << pattern.kind << pattern.pattern;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, FilterPattern &pattern) {
    argument.beginStructure();
    argument >> pattern.kind >> pattern.pattern;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const NameFilter &filter) {
    argument.beginStructure();
    argument << filter.label << filter.patterns;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, NameFilter &filter) {
    argument.beginStructure();
    argument >> filter.label >> filter.patterns;
    argument.endStructure();
    return argument;
}

QVariantMap options(const FileChooserPortal::Request &request, const QString &token) {
    QVariantMap options{{QStringLiteral("handle_token"), token}, {QStringLiteral("modal"), true}};
    if (request.mode == FileChooserPortal::Mode::OpenFolder)
        options.insert(QStringLiteral("directory"), true);
    if (request.mode != FileChooserPortal::Mode::SaveFile)
        options.insert(QStringLiteral("multiple"), false);
    else if (!request.fileName.isEmpty())
        options.insert(QStringLiteral("current_name"), request.fileName);
    // A path as bytes, ending in a zero byte.
    if (!request.folder.isEmpty())
        options.insert(QStringLiteral("current_folder"), QFile::encodeName(request.folder).append('\0'));
    if (!request.filterPatterns.isEmpty()) {
        NameFilter filter{request.filterLabel, {}};
        for (const QString &pattern : request.filterPatterns)
            filter.patterns.append({0, pattern});
        options.insert(QStringLiteral("filters"), QVariant::fromValue(QList<NameFilter>{filter}));
        options.insert(QStringLiteral("current_filter"), QVariant::fromValue(filter));
    }
    return options;
}

// Where the portal puts the request object for a token: the path is made of the caller's unique name and
// the token, so the answer can be listened for before the call, as it may come before the call's reply.
QString requestPath(const QDBusConnection &bus, const QString &token) {
    QString sender = bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

} // namespace

FileChooserPortal::Answer FileChooserPortal::choose(const Request &request) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return {};
    qDBusRegisterMetaType<FilterPattern>();
    qDBusRegisterMetaType<QList<FilterPattern>>();
    qDBusRegisterMetaType<NameFilter>();
    qDBusRegisterMetaType<QList<NameFilter>>();

    static int requests = 0;
    const QString token = QStringLiteral("tolvin%1").arg(++requests);
    FileChooserPortal chooser;
    QString handle = requestPath(bus, token);
    const auto listen = [&](bool on) {
        const QString signal = QStringLiteral("Response");
        if (on)
            bus.connect(portalService, handle, requestInterface, signal, &chooser,
                        SLOT(response(uint, QVariantMap)));
        else
            bus.disconnect(portalService, handle, requestInterface, signal, &chooser,
                           SLOT(response(uint, QVariantMap)));
    };
    listen(true);

    QDBusMessage call = QDBusMessage::createMethodCall(
        portalService, portalPath, fileChooserInterface,
        request.mode == Mode::SaveFile ? QStringLiteral("SaveFile") : QStringLiteral("OpenFile"));
    call << request.parentWindow << request.title << options(request, token);
    QEventLoop loop;
    chooser.m_loop = &loop;
    bool called = false;
    QDBusPendingCallWatcher watcher(bus.asyncCall(call));
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, [&] {
        const QDBusPendingReply<QDBusObjectPath> reply = watcher;
        if (reply.isError()) {
            loop.quit();
            return;
        }
        called = true;
        // A portal older than the handle tokens puts the request elsewhere.
        if (reply.value().path() != handle && !chooser.m_responded) {
            listen(false);
            handle = reply.value().path();
            listen(true);
        }
    });
    loop.exec();
    chooser.m_loop = nullptr;
    listen(false);
    if (called && !chooser.m_responded) {
        // The loop ended without an answer (the application quits): the chooser goes too.
        bus.asyncCall(
            QDBusMessage::createMethodCall(portalService, handle, requestInterface, QStringLiteral("Close")));
        return {Outcome::Cancelled, {}};
    }
    return chooser.m_answer;
}

void FileChooserPortal::response(uint code, const QVariantMap &results) {
    if (m_responded)
        return;
    m_responded = true;
    // 0: chosen, 1: cancelled by the user, 2: ended otherwise.
    const QStringList uris = results.value(QStringLiteral("uris")).toStringList();
    const QString path = uris.isEmpty() ? QString() : QUrl(uris.constFirst()).toLocalFile();
    m_answer = code == 0 && !path.isEmpty() ? Answer{Outcome::Chosen, path} : Answer{Outcome::Cancelled, {}};
    if (m_loop)
        m_loop->quit();
}
