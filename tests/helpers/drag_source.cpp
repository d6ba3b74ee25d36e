// A drag source for the real-session tests: a small window that starts a real drag (QDrag) when the left
// button is pressed in it and moved.
//   drag_source [--silent] [--text TEXT] [--at X,Y] [URL...]
// The drag carries the URLs and, with --text, the text. Like most file managers it answers any window
// that asks for its "text/uri-list" while the drag runs; with --silent it answers only Qt's drop targets,
// as a bare Qt application mostly does. It prints "ready" once its window shows and "finished ACTION" (the
// drop's action: copy, move, link or none) after each drag, and quits when its input closes.
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSocketNotifier>
#include <QTextStream>
#include <QUrl>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

struct Settings {
    QList<QUrl> urls;
    QString text;
    bool silent = false;
    QPoint at{0, 0};
};

QMimeData *makeMimeData(const Settings &settings) {
    auto *data = new QMimeData;
    if (!settings.urls.isEmpty())
        data->setUrls(settings.urls);
    if (!settings.text.isNull())
        data->setText(settings.text);
    return data;
}

uint32_t atom(xcb_connection_t *connection, const char *name) {
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, false, uint16_t(qstrlen(name)), name), nullptr);
    const uint32_t result = reply ? reply->atom : 0;
    std::free(reply);
    return result;
}

// Answers every request for the drag's "text/uri-list", whoever asks; or, silent, refuses every request
// but those made the way Qt's drop targets make them (into the property XdndSelection). Qt alone
// answers a bystander only when its request happens to carry the time of the drag's last move.
class BystanderAnswer : public QAbstractNativeEventFilter {
public:
    BystanderAnswer(xcb_connection_t *connection, QByteArray uriList, bool silent)
        : m_connection(connection)
        , m_uriList(std::move(uriList))
        , m_silent(silent)
        , m_selection(atom(connection, "XdndSelection"))
        , m_target(atom(connection, "text/uri-list")) {}

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        auto *event = static_cast<xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST)
            return false;
        auto *request = reinterpret_cast<xcb_selection_request_event_t *>(event);
        if (request->selection != m_selection)
            return false;
        if (m_silent) {
            if (request->property == m_selection)
                return false;
        } else if (request->target != m_target || m_uriList.isEmpty()) {
            return false;
        }
        const uint32_t property = request->property ? request->property : request->target;
        if (!m_silent)
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request->requestor, property, m_target,
                                8, uint32_t(m_uriList.size()), m_uriList.constData());
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request->time;
        notify.requestor = request->requestor;
        notify.selection = request->selection;
        notify.target = request->target;
        notify.property = m_silent ? uint32_t(XCB_ATOM_NONE) : property;
        xcb_send_event(m_connection, false, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char *>(&notify));
        xcb_flush(m_connection);
        return true;
    }

private:
    xcb_connection_t *m_connection;
    QByteArray m_uriList;
    bool m_silent;
    uint32_t m_selection;
    uint32_t m_target;
};

class SourceWindow : public QWidget {
public:
    explicit SourceWindow(Settings settings)
        : m_settings(std::move(settings)) {
        setWindowTitle(QStringLiteral("drag source"));
        setFixedSize(120, 120);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(70, 110, 160));
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("drag me"));
        // Drawn means shown on the screen: from here on a press at the window reaches it.
        if (!m_ready) {
            m_ready = true;
            std::printf("ready\n");
            std::fflush(stdout);
        }
    }

    void mousePressEvent(QMouseEvent *event) override { m_pressedAt = event->position().toPoint(); }

    void mouseMoveEvent(QMouseEvent *event) override {
        if (!(event->buttons() & Qt::LeftButton) || m_pressedAt.isNull())
            return;
        if ((event->position().toPoint() - m_pressedAt).manhattanLength() < QApplication::startDragDistance())
            return;
        m_pressedAt = QPoint();
        auto *drag = new QDrag(this);
        drag->setMimeData(makeMimeData(m_settings));
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
        const char *name = action == Qt::CopyAction   ? "copy"
                           : action == Qt::MoveAction ? "move"
                           : action == Qt::LinkAction ? "link"
                                                      : "none";
        std::printf("finished %s\n", name);
        std::fflush(stdout);
    }

private:
    Settings m_settings;
    QPoint m_pressedAt;
    bool m_ready = false;
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    Settings settings;
    const QStringList arguments = app.arguments().mid(1);
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--silent")) {
            settings.silent = true;
        } else if (argument == QLatin1String("--text") && i + 1 < arguments.size()) {
            settings.text = arguments.at(++i);
        } else if (argument == QLatin1String("--at") && i + 1 < arguments.size()) {
            const QStringList xy = arguments.at(++i).split(QLatin1Char(','));
            settings.at = QPoint(xy.value(0).toInt(), xy.value(1).toInt());
        } else {
            settings.urls.append(QUrl(argument));
        }
    }

    std::unique_ptr<BystanderAnswer> answer;
    auto *x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    if (x11) {
        const std::unique_ptr<QMimeData> data(makeMimeData(settings));
        answer = std::make_unique<BystanderAnswer>(
            x11->connection(), data->data(QStringLiteral("text/uri-list")), settings.silent);
        app.installNativeEventFilter(answer.get());
    }

    SourceWindow window(settings);
    window.move(settings.at);
    window.show();
    // The test ends the helper by closing its input.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}
