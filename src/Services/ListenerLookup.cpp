#include "ListenerLookup.h"

#include "Platform/ChildProcess.h"
#include "Platform/ListeningSockets.h"
#include "Services/LsofOutput.h"

#include <QByteArray>
#include <QStringList>

#include <limits>
#include <optional>

namespace ListenerLookup {

Listeners find(const QList<qint64> &ports) {
    const std::optional<QSet<qint64>> listening = ListeningSockets::ports();
    if (!listening) {
        return askLister(ports);
    }
    QList<qint64> candidates;
    for (const qint64 port : ports) {
        if (listening->contains(port)) {
            candidates.append(port);
        }
    }
    return askLister(candidates);
}

Listeners askLister(const QList<qint64> &ports, const QString &program, std::chrono::milliseconds timeout) {
    QStringList numbers;
    for (const qint64 port : ports) {
        if (port >= 1 && port <= 65535) {
            numbers.append(QString::number(port));
        }
    }
    if (numbers.isEmpty()) {
        return {};
    }
    numbers.removeDuplicates();
    const std::optional<ChildProcess::Result> result =
        ChildProcess::run(program, {"-iTCP:" + numbers.join(u','), "-sTCP:LISTEN", "-nP", "-F", "pn"},
                          ChildProcess::ErrorOutput::Discard, timeout);
    if (!result || result->timedOut) {
        return {};
    }
    return parse(result->output, ports);
}

Listeners parse(QByteArrayView output, const QList<qint64> &ports) {
    Listeners listeners;
    std::optional<qint64> process;
    for (const QByteArray &line : output.toByteArray().split('\n')) {
        if (line.startsWith('p')) {
            process = LsofOutput::readInteger(QString::fromLatin1(line.mid(1)));
            if (process && (*process < 1 || *process > std::numeric_limits<qint32>::max())) {
                process.reset();
            }
        } else if (line.startsWith('n') && process) {
            const qsizetype colon = line.lastIndexOf(':');
            const std::optional<qint64> port =
                colon < 0 ? std::nullopt : LsofOutput::readInteger(QString::fromLatin1(line.mid(colon + 1)));
            if (port && ports.contains(*port) && !listeners.contains(*port)) {
                listeners.insert(*port, qint32(*process));
            }
        }
    }
    return listeners;
}

} // namespace ListenerLookup
