#include "TunnelClient.h"

#include "Extensions/Utf8Text.h"
#include "Platform/SystemPrograms.h"
#include "Services/ShellQuoting.h"
#include "Services/TunnelClientRegistry.h"

#include <QProcess>
#include <QRegularExpression>

#include <unistd.h>

namespace {

// Quick tunnels live under these domains; the hosts before them are made of letters, digits and
// hyphens.
const QRegularExpression &urlPattern(TunnelProvider provider) {
    static const QRegularExpression cloudflared(
        QStringLiteral("https://[A-Za-z0-9-]+\\.trycloudflare\\.com"));
    static const QRegularExpression tunnelmole(QStringLiteral("https://[A-Za-z0-9-]+\\.tunnelmole\\.net"));
    return provider == TunnelProvider::Cloudflared ? cloudflared : tunnelmole;
}

// A line longer than this is cut: a client that never ends its line must not make the reader keep, or
// search again, all it wrote.
constexpr qsizetype maxLineLength = 64 * 1024;

// cloudflared names this host in its errors when it cannot reach its service.
const QString cloudflaredApiHost = QStringLiteral("https://api.trycloudflare.com");

} // namespace

TunnelClient::TunnelClient(TunnelProvider provider, qint64 port, QObject *parent)
    : QObject(parent)
    , m_provider(provider)
    , m_port(port) {}

std::optional<QString> TunnelClient::findPublicUrl(TunnelProvider provider, const QString &line) {
    QRegularExpressionMatchIterator matches = urlPattern(provider).globalMatch(line);
    while (matches.hasNext()) {
        const QString url = matches.next().captured();
        if (provider != TunnelProvider::Cloudflared || url != cloudflaredApiHost) {
            return url;
        }
    }
    return std::nullopt;
}

QString TunnelClient::commandLine(const QString &path, const QStringList &arguments) {
    QStringList words;
    for (const QString &word : QStringList{path} + arguments) {
        words.append(ShellQuoting::quoteWord(word));
    }
    return words.join(u' ');
}

void TunnelClient::resolveExecutablePath(const QString &name, QObject *context,
                                         std::function<void(std::optional<QString>)> done) {
    auto *shell = new QProcess(context);
    shell->setStandardErrorFile(QProcess::nullDevice());
    // The shell is interactive, for the profile's search path: in a session of its own, without a
    // terminal, it cannot make itself the foreground of the terminal that started the application.
    shell->setStandardInputFile(QProcess::nullDevice());
    shell->setChildProcessModifier([] { ::setsid(); });
    const auto answer = [shell, done](std::optional<QString> path) {
        shell->disconnect();
        shell->deleteLater();
        done(std::move(path));
    };
    QObject::connect(shell, &QProcess::errorOccurred, context, [answer](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            answer(std::nullopt);
        }
    });
    QObject::connect(
        shell, &QProcess::finished, context, [shell, answer](int exitCode, QProcess::ExitStatus status) {
            if (status != QProcess::NormalExit || exitCode != 0) {
                answer(std::nullopt);
                return;
            }
            const std::optional<QString> text = Utf8Text::decodeStrict(shell->readAllStandardOutput());
            const QString path = text.value_or(QString()).trimmed();
            answer(path.isEmpty() ? std::nullopt : std::optional<QString>(path));
        });
    shell->start(SystemPrograms::loginShell(), {"-li", "-c", "which " + name});
}

void TunnelClient::start() {
    resolveExecutablePath(executableName(m_provider), this, [this](std::optional<QString> path) {
        if (m_released) {
            return;
        }
        if (!path) {
            Q_EMIT failed(executableName(m_provider) + " not found");
            return;
        }
        launch(*path);
    });
}

void TunnelClient::launch(const QString &path) {
    m_child = new PipedChild(this);
    connect(m_child, &PipedChild::received, this, &TunnelClient::receive);
    connect(m_child, &PipedChild::closed, this, &TunnelClient::streamClosed);
    // The login shell becomes the client (exec): the kernel's signal at the application's end, asked for
    // before the shell started, reaches the client itself. Started from the GUI thread, which lives as
    // long as the application.
    if (!m_child->start(SystemPrograms::loginShell(),
                        {"-l", "-c", "exec " + commandLine(path, buildArguments(m_provider, m_port))},
                        ChildProcess::Lifetime::EndsWithCaller)) {
        const QString message = "Failed to start: " + m_child->errorString();
        delete m_child;
        Q_EMIT failed(message);
        return;
    }
    const std::optional<ProcessSignals::Identity> client = ProcessSignals::identify(m_child->pid());
    if (client) {
        TunnelClientRegistry::record(*client);
    }
    connect(m_child, &PipedChild::exited, this, [this, client] {
        if (client) {
            TunnelClientRegistry::forget(*client);
        }
        Q_EMIT exited();
        deleteWhenDone();
    });
}

void TunnelClient::release() {
    m_released = true;
    disconnect(this, nullptr, nullptr, nullptr);
    if (!m_child || m_child->isFinished()) {
        deleteLater();
    }
}

void TunnelClient::deleteWhenDone() {
    if (m_released && m_child && m_child->isFinished()) {
        deleteLater();
    }
}

PipedChild::Stream TunnelClient::urlStream() const {
    return m_provider == TunnelProvider::Cloudflared ? PipedChild::Stream::Error : PipedChild::Stream::Output;
}

void TunnelClient::receive(PipedChild::Stream stream, const QByteArray &bytes) {
    if (stream != urlStream() || m_urlSeen || m_released) {
        return; // drained
    }
    // Only the bytes just read are searched for line ends; the line so far is already known to have none.
    qsizetype start = 0;
    for (qsizetype end = bytes.indexOf('\n'); end >= 0 && !m_urlSeen; end = bytes.indexOf('\n', start)) {
        appendToLine(QByteArrayView(bytes).sliced(start, end - start));
        readLine(std::exchange(m_pendingLine, QByteArray()));
        start = end + 1;
    }
    if (m_urlSeen) {
        m_pendingLine.clear();
    } else {
        appendToLine(QByteArrayView(bytes).sliced(start));
    }
}

void TunnelClient::appendToLine(QByteArrayView piece) {
    m_pendingLine += piece.first(qMin(piece.size(), maxLineLength - m_pendingLine.size()));
}

void TunnelClient::readLine(const QByteArray &line) {
    if (const std::optional<QString> url = findPublicUrl(m_provider, Utf8Text::decodeLossy(line))) {
        m_urlSeen = true;
        Q_EMIT urlFound(*url);
    }
}

void TunnelClient::streamClosed(PipedChild::Stream stream) {
    if (stream == urlStream() && !m_urlSeen) {
        if (!m_pendingLine.isEmpty()) {
            readLine(std::exchange(m_pendingLine, QByteArray()));
        }
        if (!m_urlSeen) {
            Q_EMIT outputEnded();
        }
    }
    deleteWhenDone();
}
