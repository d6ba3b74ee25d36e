/*
 * Reads lsof's listening-socket table into PortInfo records. lines() and columns() split the text.
 * processIds() collects the pids first, so that callers can look up command lines and kernel names
 * before parse(). For each row, parse() finds the address column, settles the name through
 * decodeEscapes() and processName(), and builds the record with parseAddress(). It then keeps one
 * record per port and pid, sorted by port. readInteger() is the overflow-checked number reader
 * that every other reader here relies on.
 */
#include "LsofOutput.h"

#include "Extensions/Utf8Text.h"

#include <algorithm>
#include <limits>

namespace {

// Values outside qint32 give nothing instead of wrapping; "4294967296" is rejected.
std::optional<qint32> readProcessId(QStringView text) {
    const std::optional<qint64> value = LsofOutput::readInteger(text);
    if (!value || *value < std::numeric_limits<qint32>::min() ||
        *value > std::numeric_limits<qint32>::max()) {
        return std::nullopt;
    }
    return qint32(*value);
}

// The last column from the ninth on that holds a colon and is no size or offset ("0x…", "0t…").
std::optional<QStringView> addressColumn(const QList<QStringView> &columns) {
    // The scan runs from the right and never looks left of the ninth column. A trailing "(LISTEN)"
    // has no colon and is passed over.
    for (qsizetype index = columns.size() - 1; index >= 8; --index) {
        const QStringView column = columns[index];
        if (column.contains(u':') && !column.startsWith(u"0x") && !column.startsWith(u"0t")) {
            return column;
        }
    }
    return std::nullopt;
}

// -1 tells decodeEscapes() that the escape is incomplete, so the backslash stays in the text.
int hexDigit(char byte) {
    if (byte >= '0' && byte <= '9') {
        return byte - '0';
    }
    if (byte >= 'a' && byte <= 'f') {
        return byte - 'a' + 10;
    }
    if (byte >= 'A' && byte <= 'F') {
        return byte - 'A' + 10;
    }
    return -1;
}

} // namespace

namespace LsofOutput {

QStringList lines(QStringView output) {
    QStringList result;
    for (QStringView line : output.tokenize(u'\n', Qt::SkipEmptyParts)) {
        result.append(line.toString());
    }
    return result;
}

QList<QStringView> columns(QStringView line) {
    QList<QStringView> result;
    for (QStringView column : line.tokenize(u' ', Qt::SkipEmptyParts)) {
        result.append(column);
    }
    return result;
}

std::optional<qint64> readInteger(QStringView text) {
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // Accumulated as a negative number so that the smallest value still fits.
    qint64 value = 0;
    for (QChar character : text) {
        if (character < u'0' || character > u'9') {
            return std::nullopt;
        }
        const int digit = character.unicode() - u'0';
        // This is exact because integer division truncates toward zero. For the last digit 8, (min
        // + 8) / 10 is -922337203685477580. A value equal to that passes, and times 10 minus 8
        // lands on min exactly.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 - digit;
    }
    if (!negative) {
        // "9223372036854775808" reaches min here; it has no positive counterpart, so it is
        // rejected.
        if (value == std::numeric_limits<qint64>::min()) {
            return std::nullopt;
        }
        value = -value;
    }
    return value;
}

QSet<qint32> processIds(const QStringList &lines) {
    QSet<qint32> ids;
    // Index 0 is the header line.
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const QList<QStringView> parts = columns(lines[index]);
        if (parts.size() >= 2) {
            if (const std::optional<qint32> pid = readProcessId(parts[1])) {
                ids.insert(*pid);
            }
        }
    }
    return ids;
}

QList<PortInfo> parse(const QStringList &lines, const QHash<qint32, QString> &commands,
                      const QHash<qint32, QString> &kernelNames) {
    QList<PortInfo> records;
    QSet<QString> taken;
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const QList<QStringView> parts = columns(lines[index]);
        // A row with fewer than nine columns has no column the address finder may look at.
        if (parts.size() < 9) {
            continue;
        }
        const std::optional<qint32> pid = readProcessId(parts[1]);
        if (!pid) {
            continue;
        }
        const auto kernelName = kernelNames.constFind(*pid);
        const QString name = processName(
            decodeEscapes(parts[0].toString()),
            kernelName == kernelNames.cend() ? std::nullopt : std::optional<QString>(*kernelName));
        const std::optional<QStringView> address = addressColumn(parts);
        if (!address) {
            continue;
        }
        // A process without a command line shows its chosen name instead.
        const QString command = commands.value(*pid, name);
        std::optional<PortInfo> record =
            parseAddress(*address, name, *pid, parts[2].toString(), command, parts[3].toString());
        if (!record) {
            continue;
        }
        // The key looks like "8080-123". Two lines for the same process and port, such as separate
        // IPv4 and IPv6 sockets, give one record.
        const QString key = QString::number(record->port) + '-' + QString::number(record->pid);
        if (!taken.contains(key)) {
            taken.insert(key);
            records.append(std::move(*record));
        }
    }
    // The stable sort keeps lines with the same port in lsof's order.
    std::stable_sort(records.begin(), records.end(),
                     [](const PortInfo &left, const PortInfo &right) { return left.port < right.port; });
    return records;
}

QString processName(const QString &listerName, const std::optional<QString> &kernelName) {
    if (!kernelName || kernelName->isEmpty()) {
        return listerName;
    }
    // A lister name of "my-long-ser" against a kernel name of "my-long-server" counts as cut, so
    // the kernel name is used. Equal names, or names that differ in another way, keep the lister
    // name.
    const bool cut = kernelName->size() > listerName.size() && kernelName->startsWith(listerName);
    return cut || listerName.contains(QChar::ReplacementCharacter) ? *kernelName : listerName;
}

std::optional<PortInfo> parseAddress(QStringView address, const QString &processName, qint32 pid,
                                     const QString &user, const QString &command, const QString &fd) {
    QStringView host;
    QStringView portText;
    // The close bracket must be followed at once by ":"; the host keeps its brackets, so
    // "[::1]:5432" gives host "[::1]" and port 5432.
    if (address.startsWith(u'[')) {
        const qsizetype close = address.indexOf(u']');
        if (close < 0 || close + 1 >= address.size() || address[close + 1] != u':') {
            return std::nullopt;
        }
        host = address.first(close + 1);
        portText = address.mid(close + 2);
    } else {
        // The split is at the last colon, so ":8080" has an empty host, which becomes "*".
        const qsizetype colon = address.lastIndexOf(u':');
        if (colon < 0) {
            return std::nullopt;
        }
        host = address.first(colon);
        portText = address.mid(colon + 1);
    }
    const std::optional<qint64> port = readInteger(portText);
    // Port 0 and ports above 65535 drop the whole line.
    if (!port || *port < 1 || *port > 65535) {
        return std::nullopt;
    }
    PortInfo record;
    record.port = *port;
    record.pid = pid;
    record.processName = processName;
    record.address = host.isEmpty() ? QStringLiteral("*") : host.toString();
    record.user = user;
    record.command = command;
    record.fd = fd;
    record.processType = detectProcessType(processName);
    return record;
}

QString decodeEscapes(const QString &name) {
    if (!name.contains(u'\\')) {
        return name;
    }
    // Escaped bytes are gathered in pending and decoded together, so "\xc3\xa9" becomes one "é". A
    // lone or invalid byte becomes U+FFFD.
    const QByteArray bytes = name.toUtf8();
    QString result;
    QByteArray pending;
    const auto flush = [&] {
        if (!pending.isEmpty()) {
            result += Utf8Text::decodeLossy(pending);
            pending.clear();
        }
    };
    qsizetype index = 0;
    while (index < bytes.size()) {
        // All four characters of "\xHH" must be present; a trailing "\x4" is kept as plain text.
        if (bytes[index] == '\\' && index + 3 < bytes.size() && bytes[index + 1] == 'x') {
            const int high = hexDigit(bytes[index + 2]);
            const int low = hexDigit(bytes[index + 3]);
            if (high >= 0 && low >= 0) {
                pending.append(char(high * 16 + low));
                index += 4;
                continue;
            }
        }
        // Gathered bytes are decoded before a plain byte is appended, so the output keeps the
        // input's order.
        flush();
        result.append(QChar(char16_t(static_cast<unsigned char>(bytes[index]))));
        ++index;
    }
    flush();
    return result;
}

} // namespace LsofOutput
