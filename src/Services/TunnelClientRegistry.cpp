/*
 * Keeps the list of tunnel clients still to be ended in the user defaults, each paired with the
 * process that recorded it, every process stored as a pid and a start time. Each operation reads
 * the whole list, changes it and writes it back whole, so no copy is held in memory and record,
 * forget and stopLeftovers always see each other's writes. record pairs a client with the calling
 * process, forget drops a client, and stopLeftovers ends the clients whose recording process has
 * gone.
 */
#include "TunnelClientRegistry.h"

#include "Platform/UserDefaults.h"
#include "Services/ProcessManager.h"

#include <QVariantList>
#include <QVariantMap>

#include <unistd.h>

namespace {

const QString registryKey = QStringLiteral("runningTunnels");

struct Entry {
    ProcessSignals::Identity client;
    ProcessSignals::Identity application;
    bool operator==(const Entry &) const = default;
};

QVariantMap toMap(const ProcessSignals::Identity &process) {
    // The start time is written as decimal text and read back with toULongLong, so its full
    // unsigned value round-trips.
    return {{"pid", qint64(process.pid)}, {"startTime", QString::number(process.startTime)}};
}

ProcessSignals::Identity fromMap(const QVariant &value) {
    const QVariantMap map = value.toMap();
    // A missing or unreadable pid or start time reads as 0, which readEntries rejects for the pid.
    return {pid_t(map.value("pid").toLongLong()), map.value("startTime").toString().toULongLong()};
}

// Entries that do not read count as ended.
QList<Entry> readEntries() {
    QList<Entry> entries;
    for (const QVariant &value : UserDefaults::value(registryKey).toList()) {
        const QVariantMap map = value.toMap();
        const Entry entry{fromMap(map.value("client")), fromMap(map.value("application"))};
        // Both pids must be positive; an entry missing either map gets pid 0 and is dropped here.
        if (entry.client.pid > 0 && entry.application.pid > 0) {
            entries.append(entry);
        }
    }
    return entries;
}

void writeEntries(const QList<Entry> &entries) {
    QVariantList list;
    for (const Entry &entry : entries) {
        list.append(QVariantMap{{"client", toMap(entry.client)}, {"application", toMap(entry.application)}});
    }
    UserDefaults::setValue(registryKey, list);
}

} // namespace

namespace TunnelClientRegistry {

void record(const ProcessSignals::Identity &client) {
    // The application is this process; if it cannot be identified, nothing is recorded and a later
    // start will not stop this client.
    const std::optional<ProcessSignals::Identity> application = ProcessSignals::identify(getpid());
    if (!application) {
        return;
    }
    QList<Entry> entries = readEntries();
    // Appended without a duplicate check; a client recorded twice is stored twice, and forget
    // removes every copy.
    entries.append({client, *application});
    writeEntries(entries);
}

void forget(const ProcessSignals::Identity &client) {
    QList<Entry> entries = readEntries();
    // The list is rewritten only when at least one entry matched.
    if (entries.removeIf([&](const Entry &entry) { return entry.client == client; }) > 0) {
        writeEntries(entries);
    }
}

void stopLeftovers() {
    const QList<Entry> entries = readEntries();
    QList<Entry> kept;
    for (const Entry &entry : entries) {
        // Application alive: the entry is kept. Application gone and client alive: the client is
        // stopped and dropped. Both gone: dropped.
        if (ProcessSignals::isRunning(entry.application)) {
            kept.append(entry);
        } else if (ProcessSignals::isRunning(entry.client)) {
            ProcessManager::stopProcess(entry.client);
        }
    }
    // Also rewrites when some stored entries did not read: with 3 stored and one having pid 0,
    // entries holds 2, so the unreadable one is removed even if every other entry is kept.
    if (kept != entries || UserDefaults::value(registryKey).toList().size() != entries.size()) {
        writeEntries(kept);
    }
}

} // namespace TunnelClientRegistry
