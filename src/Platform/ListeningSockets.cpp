/*
 * Collects the local TCP ports in the listening state from the kernel's IPv4 and IPv6 tables.
 * parse reads one table's text, and ports merges the tables and tells "no table readable" apart
 * from "no ports".
 */
#include "ListeningSockets.h"

#include <QByteArray>
#include <QFile>
#include <QList>

namespace ListeningSockets {

std::optional<QSet<qint64>> ports() {
    std::optional<QSet<qint64>> listening;
    for (const char *path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile table(QString::fromLatin1(path));
        if (table.open(QIODevice::ReadOnly)) {
            // The first readable table turns the empty optional into a set, so two readable tables
            // give the union of their ports.
            listening = listening.value_or(QSet<qint64>()) + parse(table.readAll());
        }
    }
    return listening;
}

QSet<qint64> parse(QByteArrayView table) {
    QSet<qint64> listening;
    const QList<QByteArray> lines = table.toByteArray().split('\n');
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const QList<QByteArray> columns = lines[index].simplified().split(' ');
        if (columns.size() < 4 || columns[3] != "0A") {
            continue;
        }
        const qsizetype colon = columns[1].lastIndexOf(':');
        bool read = false;
        // For example, the local address "00000000:0050" gives "0050", read as hexadecimal 80; an
        // address with no colon or a bad number adds nothing.
        const qint64 port = colon < 0 ? 0 : columns[1].mid(colon + 1).toLongLong(&read, 16);
        if (read && port >= 1 && port <= 65535) {
            listening.insert(port);
        }
    }
    return listening;
}

} // namespace ListeningSockets
