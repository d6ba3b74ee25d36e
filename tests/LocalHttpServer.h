#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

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
    };

    // Listens on 127.0.0.1 at a free port; fails the process when it cannot.
    explicit LocalHttpServer(QObject *parent = nullptr);

    void setAnswer(const QString &path, const Answer &answer);
    QUrl url(const QString &path = QStringLiteral("/")) const;
    // Every request's path (with its query), in arrival order.
    QStringList requestedPaths() const { return m_requested; }

private:
    void answer(QTcpSocket *socket, const QString &path);

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
    QStringList m_requested;
};
