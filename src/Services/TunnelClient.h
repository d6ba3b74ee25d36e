#pragma once

#include "Models/TunnelProvider.h"
#include "Platform/PipedChild.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

// One run of a tunnel client for a local port: found on the user's search path by the login and
// interactive shell, started under the login shell, and its output read line by line on the owning
// thread (never blocking it) until the public URL appears; a line is kept up to 64 KiB, the rest of it
// dropped. The stream that does not carry the URL, and everything after the URL, is read and dropped so
// that the client never blocks on a full pipe. The login shell becomes the client, which the kernel ends
// when the application ends, and which is recorded in the registry of tunnel clients until it is seen to
// end. Start it on the GUI thread.
class TunnelClient : public QObject {
    Q_OBJECT

public:
    TunnelClient(TunnelProvider provider, qint64 port, QObject *parent = nullptr);

    // Looks the client up and starts it; the outcome arrives through the signals. Call once.
    void start();

    // The owner no longer follows this client: no further signals; the object deletes itself once the
    // client has finished, or at once when none was started. Nothing is signalled to the client.
    void release();

    TunnelProvider provider() const { return m_provider; }
    // The id of the login shell that became the client; 0 until it has started.
    qint32 pid() const { return m_child ? m_child->pid() : 0; }
    bool isRunning() const { return m_child && m_child->isRunning(); }

    // The public URL in one line of the client's output (scheme and host only), or nothing. The
    // service's own API host is not a tunnel.
    static std::optional<QString> findPublicUrl(TunnelProvider provider, const QString &line);

    // The client's command line for the login shell: the path and the arguments, each word quoted
    // only when the shell would otherwise read it differently.
    static QString commandLine(const QString &path, const QStringList &arguments);

    // Where the user's login and interactive shell finds the command ("which"), or nothing; asked
    // without blocking, answered on the context's thread unless the context is gone by then.
    static void resolveExecutablePath(const QString &name, QObject *context,
                                      std::function<void(std::optional<QString>)> done);

Q_SIGNALS:
    // The client was not found or could not be started; the message is for the user.
    void failed(const QString &message);
    void urlFound(const QString &url);
    // The stream that carries the URL ended before a URL was seen.
    void outputEnded();
    // The login shell running the client has exited; its last output has been read.
    void exited();

private:
    void launch(const QString &path);
    void receive(PipedChild::Stream stream, const QByteArray &bytes);
    void readLine(const QByteArray &line);
    // Adds to the line being read, up to its cap; the rest of a longer line is dropped.
    void appendToLine(QByteArrayView piece);
    void streamClosed(PipedChild::Stream stream);
    void deleteWhenDone();

    PipedChild::Stream urlStream() const;

    TunnelProvider m_provider;
    qint64 m_port = 0;
    QPointer<PipedChild> m_child;
    QByteArray m_pendingLine;
    bool m_urlSeen = false;
    bool m_released = false;
};
