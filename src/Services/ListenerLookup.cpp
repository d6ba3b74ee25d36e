/*
 * Finds which process listens on each of a set of TCP ports. find() first drops the ports that the
 * kernel's socket tables do not list as listening. askLister() then runs lsof once for the ports
 * that remain. parse() turns lsof's field output into a port-to-process map. If no valid port
 * remains, lsof is never started.
 */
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
    // If the tables cannot be read, every port goes to lsof, so no port is dropped on a guess.
    if (!listening) {
        return askLister(ports);
    }
    QList<qint64> candidates;
    for (const qint64 port : ports) {
        if (listening->contains(port)) {
            candidates.append(port);
        }
    }
    // An empty candidate list makes askLister() return before it starts any process.
    return askLister(candidates);
}

Listeners askLister(const QList<qint64> &ports, const QString &program, std::chrono::milliseconds timeout) {
    QStringList numbers;
    for (const qint64 port : ports) {
        // Ports outside 1...65535 are dropped before the argument is built; {0, 80, 80, 70000}
        // gives "80" after removeDuplicates, so the argument is "-iTCP:80".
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
    // The process of the lines that follow; 0 before the first and after one that does not read.
    qint32 process = 0;
    for (const QByteArray &line : output.toByteArray().split('\n')) {
        if (line.startsWith('p')) {
            const std::optional<qint64> read = LsofOutput::readInteger(QString::fromLatin1(line.mid(1)));
            // An unreadable pid, or one outside 1...qint32 max, sets process to 0, so the socket
            // lines that follow are ignored until the next good "p" line.
            process = read && *read >= 1 && *read <= std::numeric_limits<qint32>::max() ? qint32(*read) : 0;
        } else if (line.startsWith('n') && process > 0) {
            // The split is at the last colon, so "n[::1]:8080" and "n*:8080" both read port 8080.
            const qsizetype colon = line.lastIndexOf(':');
            const std::optional<qint64> port =
                colon < 0 ? std::nullopt : LsofOutput::readInteger(QString::fromLatin1(line.mid(colon + 1)));
            // A port already in the map keeps its first process.
            if (port && ports.contains(*port) && !listeners.contains(*port)) {
                listeners.insert(*port, process);
            }
        }
    }
    return listeners;
}

} // namespace ListenerLookup
