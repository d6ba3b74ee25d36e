#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

#include <functional>

// A small HTTP/1.1 server on 127.0.0.1 for tests: a fixed answer per path, 404 for every other path. It
// runs on the thread that made it.
class LocalHttpServer : public QObject {
    Q_OBJECT

public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/html";
        QByteArray location; // sent as the Location header
        QByteArray encoding; // sent as the Content-Encoding header
        int delayMs = 0;     // answer only after this long
        bool stall = false;  // never answer, keep the connection open
        int trickleMs = 0;   // send the head, then one byte of the body at this interval, without end
        bool held = false;   // answer only once the test releases the path
    };

    // Listens on 127.0.0.1 at a free port; fails the process when it cannot.
    explicit LocalHttpServer(QObject *parent = nullptr);

    void setAnswer(const QString &path, const Answer &answer);
    // Answers the held requests for the path now, and later ones at once.
    void release(const QString &path);
    QUrl url(const QString &path = QStringLiteral("/")) const;
    // Every request's path (with its query), in arrival order.
    QStringList requestedPaths() const { return m_requested; }

private:
    void answer(QTcpSocket *socket, const QString &path);

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
    QHash<QString, QList<std::function<void()>>> m_held;
    QStringList m_requested;
};
