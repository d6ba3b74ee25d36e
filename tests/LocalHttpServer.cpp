/*
 * Serves canned HTTP answers on a loopback port the system picks. Each connection buffers bytes
 * until the end of the headers. answer() then looks up the request path and replies, stalls,
 * trickles, delays, or holds the reply until release(). Every requested path is recorded in order.
 */
#include "LocalHttpServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

LocalHttpServer::LocalHttpServer(QObject *parent)
    : QObject(parent) {
    // Port 0 lets the system choose, and url() reads the chosen port back.
    if (!m_server.listen(QHostAddress::LocalHost, 0)) {
        qFatal("cannot listen on 127.0.0.1: %s", qPrintable(m_server.errorString()));
    }
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            // Shared with the readyRead handler so the buffer lives as long as that connection
            // does.
            auto request = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
                // Once the end of the headers has been seen the request is answered, and later
                // bytes on the same socket are ignored.
                if (request->contains("\r\n\r\n")) {
                    return;
                }
                request->append(socket->readAll());
                if (request->contains("\r\n\r\n")) {
                    // The path is the second word of the request line, so GET /favicon.ico
                    // HTTP/1.1 gives /favicon.ico. value(1) gives an empty string when the line
                    // has fewer words.
                    const QList<QByteArray> requestLine = request->left(request->indexOf("\r\n")).split(' ');
                    answer(socket, QString::fromUtf8(requestLine.value(1)));
                }
            });
        }
    });
}

void LocalHttpServer::setAnswer(const QString &path, const Answer &answer) {
    m_answers.insert(path, answer);
}

void LocalHttpServer::release(const QString &path) {
    // Clears held first so later requests are answered at once, then sends every reply queued for
    // the path in arrival order. m_answers[] creates a default answer when none was set.
    m_answers[path].held = false;
    for (const std::function<void()> &send : m_held.take(path))
        send();
}

QUrl LocalHttpServer::url(const QString &path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

void LocalHttpServer::answer(QTcpSocket *socket, const QString &path) {
    m_requested.append(path);
    // A path with no set answer gets status 404 with the body "not found".
    const Answer answer = m_answers.value(path, Answer{.status = 404, .body = "not found"});
    if (answer.stall) {
        return;
    }
    QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + " Fixture\r\n";
    response += "Content-Type: " + answer.contentType + "\r\n";
    response += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    if (!answer.location.isEmpty()) {
        response += "Location: " + answer.location + "\r\n";
    }
    if (!answer.encoding.isEmpty()) {
        response += "Content-Encoding: " + answer.encoding + "\r\n";
    }
    if (answer.trickleMs > 0) {
        // Trickling ignores the answer's status and body. It sends the start of a 200 HTML reply
        // and then a space every trickleMs, without end. The timer is the socket's child and goes
        // with it.
        socket->write("HTTP/1.1 200 Fixture\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n<html>");
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [socket] { socket->write(" "); });
        timer->start(answer.trickleMs);
        return;
    }
    response += "Connection: close\r\n\r\n" + answer.body;
    // The QPointer lets a delayed or held reply skip a socket already deleted after its peer
    // disconnected.
    const auto send = [socket = QPointer<QTcpSocket>(socket), response] {
        if (socket) {
            socket->write(response);
            socket->disconnectFromHost();
        }
    };
    if (answer.held) {
        m_held[path].append(send);
        return;
    }
    // Sent after delayMs on a timer tied to the socket, so even a delay of 0 waits for the event
    // loop.
    QTimer::singleShot(answer.delayMs, socket, send);
}
