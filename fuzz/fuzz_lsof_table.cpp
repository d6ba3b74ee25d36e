// The whole table: lines, process ids and records.
#include "FuzzCheck.h"

#include "Services/LsofOutput.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString output = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = LsofOutput::lines(output);
    QHash<qint32, QString> commands;
    for (const qint32 pid : LsofOutput::processIds(lines)) {
        // Only even process ids get a command name, so records with and without an entry in
        // commands are both checked.
        if (pid % 2 == 0) {
            commands.insert(pid, QStringLiteral("command"));
        }
    }
    const QList<PortInfo> records = LsofOutput::parse(lines, commands);
    QSet<QString> keys;
    qint64 previousPort = 0;
    for (const PortInfo &record : records) {
        FUZZ_CHECK(record.port >= 1 && record.port <= 65535);
        // Records come sorted by ascending port.
        FUZZ_CHECK(record.port >= previousPort);
        FUZZ_CHECK(!record.address.isEmpty());
        // Where the pid has a name in commands, it replaces the process name.
        FUZZ_CHECK(record.command == commands.value(record.pid, record.processName));
        previousPort = record.port;
        // No port and pid pair may repeat: port 8080 with pid 42 gives key "8080-42".
        const QString key = QString::number(record.port) + '-' + QString::number(record.pid);
        FUZZ_CHECK(!keys.contains(key));
        keys.insert(key);
    }
    // There are fewer records than lines, and none when there are no lines.
    FUZZ_CHECK(records.size() < qMax(lines.size(), qsizetype(1)));
    return 0;
}
