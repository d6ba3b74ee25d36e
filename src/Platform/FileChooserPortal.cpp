#include "FileChooserPortal.h"

#include "ForeignDialogWindow.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QUrl>

#include <chrono>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString fileChooserInterface = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
constexpr std::chrono::milliseconds windowPoll{50};
// How long an answer waits for the chooser's window to go, for a window manager that never unmaps it.
constexpr std::chrono::seconds windowGoneLimit{2};

// The answer's portal codes.
constexpr uint chosenCode = 0;
constexpr uint cancelledCode = 1;
// Ended some other way: closed by the user (Escape, the window's close button), or the portal failing.
constexpr uint endedOtherwiseCode = 2;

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

FileChooserPortal *openChooser = nullptr;

} // namespace

FileChooserPortal::FileChooserPortal(const Request &request)
    : m_request(request) {}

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
    FileChooserPortal chooser(request);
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
    bool portalLeft = false;
    // A portal that goes while its chooser is open never answers.
    QDBusServiceWatcher portalWatcher(portalService, bus, QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(&portalWatcher, &QDBusServiceWatcher::serviceUnregistered, &loop, [&] {
        if (chooser.m_responded)
            return;
        portalLeft = true;
        loop.quit();
    });
    QTimer windowFollower;
    windowFollower.setInterval(windowPoll);
    QObject::connect(&windowFollower, &QTimer::timeout, &chooser, &FileChooserPortal::followWindow);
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
    openChooser = &chooser;
    windowFollower.start();
    QCoreApplication::instance()->installNativeEventFilter(&chooser);
    loop.exec();
    QCoreApplication::instance()->removeNativeEventFilter(&chooser);
    openChooser = nullptr;
    chooser.m_loop = nullptr;
    listen(false);
    if (portalLeft)
        return {};
    if (called && !chooser.m_responded) {
        // The loop ended without an answer (the application quits): the chooser goes too.
        bus.asyncCall(
            QDBusMessage::createMethodCall(portalService, handle, requestInterface, QStringLiteral("Close")));
        return {Outcome::Cancelled, {}};
    }
    return chooser.m_answer;
}

bool FileChooserPortal::bringToFront() {
    if (!openChooser)
        return false;
    if (openChooser->m_window && !openChooser->m_responded)
        ForeignDialogWindow::activate(openChooser->m_window);
    return true;
}

bool FileChooserPortal::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
    if (!m_responded && !m_window && ForeignDialogWindow::mayHaveShown(eventType, message))
        followWindow();
    return false;
}

void FileChooserPortal::followWindow() {
    if (m_responded) {
        if (m_loop && (!ForeignDialogWindow::shows(m_window) || m_windowGoneDeadline.hasExpired()))
            m_loop->quit();
        return;
    }
    if (m_window)
        return;
    m_window = ForeignDialogWindow::find(m_request.parentWindow, m_request.title);
    if (m_window)
        ForeignDialogWindow::activate(m_window);
}

void FileChooserPortal::response(uint code, const QVariantMap &results) {
    if (m_responded)
        return;
    m_responded = true;
    // A chooser still on the screen has shown, whether or not it was seen before.
    if (!m_window)
        m_window = ForeignDialogWindow::find(m_request.parentWindow, m_request.title);
    // A chooser that ended some other way after it showed was closed by the user; one that never showed
    // is the portal failing. Where no other program's window can be seen, the user's Escape is by far the
    // likelier: a second dialog would follow it. No portal, an error answer and a portal that leaves the
    // bus still leave it to Qt's dialog there.
    const bool closedByTheUser =
        code == endedOtherwiseCode && (m_window || !ForeignDialogWindow::canBeSeen());
    if (code == chosenCode) {
        const QStringList uris = results.value(QStringLiteral("uris")).toStringList();
        const QString path = uris.isEmpty() ? QString() : QUrl(uris.constFirst()).toLocalFile();
        const QVariant filter = results.value(QStringLiteral("current_filter"));
        const QString label = filter.canConvert<QDBusArgument>()
                                  ? qdbus_cast<NameFilter>(filter.value<QDBusArgument>()).label
                                  : QString();
        m_answer = path.isEmpty() ? Answer{Outcome::Cancelled, {}, {}} : Answer{Outcome::Chosen, path, label};
    } else {
        m_answer = {
            code == cancelledCode || closedByTheUser ? Outcome::Cancelled : Outcome::Unanswered, {}, {}};
    }
    // The window the chooser leaves behind takes the keyboard from anything shown before it has gone.
    if (ForeignDialogWindow::shows(m_window)) {
        m_windowGoneDeadline.setRemainingTime(windowGoneLimit);
        return;
    }
    if (m_loop)
        m_loop->quit();
}
