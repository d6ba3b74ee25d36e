/*
 * Parses the store's files with a Reader that moves a byte cursor from m_next to m_end and fails
 * the whole parse at the first byte it does not expect, by returning nullopt or false up through
 * every level. array and object handle brackets, braces, commas and keys, and call back a record
 * reader or a per-member lambda for each element. Strings are first kept raw, as views into the
 * input with a plain flag. They become QString, UUIDs or enum values only after their object has
 * closed and all required members are known to be present. The two entry functions then require
 * that only whitespace follows the top-level value.
 */
#include "StoreFileReader.h"

#include "Models/UuidString.h"

#include <QStringDecoder>

#include <array>

namespace {

// A string as it stands in the text, and whether it is plain: ASCII without escapes.
struct RawString {
    // Points into the input between the quotes, with escapes not yet decoded, so the input must
    // outlive it.
    QByteArrayView text;
    // Reader::string clears it on any backslash or any byte of 0x80 or above; decode, uuid and
    // named take fast paths when it is set.
    bool plain = true;
};

// The value of a hex digit, -1 for any other byte.
int hexValue(char c) {
    // Built once at compile time: '0'-'9', 'a'-'f' and 'A'-'F' map to 0 to 15 and every other byte
    // to -1, so one lookup replaces range tests; 'B' gives 11.
    static constexpr std::array<signed char, 256> values = [] {
        std::array<signed char, 256> table{};
        table.fill(-1);
        for (int digit = 0; digit < 10; ++digit) {
            table['0' + digit] = static_cast<signed char>(digit);
        }
        for (int digit = 0; digit < 6; ++digit) {
            table['a' + digit] = table['A' + digit] = static_cast<signed char>(10 + digit);
        }
        return table;
    }();
    // The uchar cast keeps bytes above 0x7F from indexing below zero.
    return values[uchar(c)];
}

// Four hex digits at next (after "\u"), moving next past them; -1 when they are not there.
int codeUnit(const char *&next, const char *end) {
    if (end - next < 4) {
        return -1;
    }
    int unit = 0;
    for (int index = 0; index < 4; ++index) {
        const int digit = hexValue(*next++);
        if (digit < 0) {
            return -1;
        }
        // Big-endian accumulation: "00e9" gives 0, 0, 14, then 14*16+9 = 233.
        unit = unit * 16 + digit;
    }
    return unit;
}

// The text of a string whose escapes all read and whose UTF-8 is valid; a lone surrogate escape is left to
// the general reader.
std::optional<QString> decode(const RawString &raw) {
    // A plain string is ASCII without backslashes, so each byte is one Latin-1 and one UTF-16
    // character.
    if (raw.plain) {
        return QString::fromLatin1(raw.text);
    }
    // The input length bounds the output: an escape of 2 or 6 bytes gives one unit, a UTF-8
    // sequence of 2 or 3 bytes gives one unit and one of 4 bytes gives two, so the buffer is never
    // overrun and is shortened at the end.
    QString text(raw.text.size(), Qt::Uninitialized);
    QChar *out = text.data();
    const char *next = raw.text.data();
    const char *end = next + raw.text.size();
    while (next != end) {
        const uchar c = uchar(*next);
        if (c >= 0x80) {
            const char *run = next;
            // The run stops at an ASCII byte, which is never a UTF-8 continuation byte, so a
            // complete sequence is never split between two runs.
            while (next != end && uchar(*next) >= 0x80) {
                ++next;
            }
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            out = utf8.appendToBuffer(out, QByteArrayView(run, next - run));
            if (utf8.hasError()) {
                return std::nullopt;
            }
            continue;
        }
        ++next;
        // Reader::string rejects control bytes and ends at an unescaped quote, so any other ASCII
        // byte here is literal.
        if (c != '\\') {
            *out++ = QLatin1Char(char(c));
            continue;
        }
        // Reader::string always keeps the byte after a backslash inside the raw text, so this read
        // stays in bounds.
        const char escape = *next++;
        switch (escape) {
        case '"':
        case '\\':
        case '/':
            *out++ = QLatin1Char(escape);
            break;
        case 'b':
            *out++ = u'\b';
            break;
        case 'f':
            *out++ = u'\f';
            break;
        case 'n':
            *out++ = u'\n';
            break;
        case 'r':
            *out++ = u'\r';
            break;
        case 't':
            *out++ = u'\t';
            break;
        case 'u': {
            const int unit = codeUnit(next, end);
            const bool high = unit >= 0 && QChar::isHighSurrogate(char16_t(unit));
            int low = -1;
            if (high && end - next >= 2 && next[0] == '\\' && next[1] == 'u') {
                next += 2;
                low = codeUnit(next, end);
            }
            // Fails on bad hex digits, a low surrogate standing alone, or a high surrogate without
            // its low partner, so decode never yields a lone surrogate.
            if (unit < 0 || QChar::isLowSurrogate(char16_t(unit)) ||
                (high && (low < 0 || !QChar::isLowSurrogate(char16_t(low))))) {
                return std::nullopt;
            }
            *out++ = QChar(char16_t(unit));
            if (high) {
                *out++ = QChar(char16_t(low));
            }
            break;
        }
        // Any other escape letter, such as \x, is not JSON and fails.
        default:
            return std::nullopt;
        }
    }
    text.truncate(out - text.constData());
    return text;
}

// A UUID as UuidString::parse reads it, without making a string of it first when it is plain.
std::optional<QUuid> uuid(const RawString &raw) {
    // An escaped UUID takes the general decode-and-parse path.
    if (!raw.plain) {
        const std::optional<QString> text = decode(raw);
        return text ? UuidString::parse(*text) : std::nullopt;
    }
    // 32 hex digits and 4 hyphens make 36 bytes; this check also keeps every read below inside the
    // view.
    if (raw.text.size() != 36) {
        return std::nullopt;
    }
    // The 32 hex digits in order, the hyphens at their places.
    uchar bytes[16];
    const char *next = raw.text.data();
    for (int index = 0; index < 16; ++index) {
        // These byte indices follow 8, 12, 16 and 20 hex digits, which gives the 8-4-4-4-12
        // grouping.
        if (index == 4 || index == 6 || index == 8 || index == 10) {
            if (*next++ != '-') {
                return std::nullopt;
            }
        }
        const int high = hexValue(next[0]);
        const int low = hexValue(next[1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // "a7" gives 10<<4 | 7 = 0xA7; upper-case and lower-case digits are both accepted.
        bytes[index] = uchar(high << 4 | low);
        next += 2;
    }
    // The bytes are in text order, which is the big-endian RFC 4122 order that fromRfc4122 takes.
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char *>(bytes), 16));
}

// Every value of the kind with its name as the records write it.
template <typename Value> QList<std::pair<QByteArray, Value>> namesOf(const QList<Value> &values) {
    QList<std::pair<QByteArray, Value>> names;
    for (const Value value : values) {
        names.append({toRaw(value).toLatin1(), value});
    }
    return names;
}

// The value of a raw name (a plain string) among the given ones.
template <typename Value>
std::optional<Value> named(const RawString &raw, const QList<std::pair<QByteArray, Value>> &names) {
    for (const auto &[name, value] : names) {
        // A name written with escapes is not plain, so it never matches here and the record fails.
        if (raw.plain && raw.text == name) {
            return value;
        }
    }
    return std::nullopt;
}

class Reader {
public:
    explicit Reader(QByteArrayView text)
        : m_next(text.data())
        , m_end(text.data() + text.size()) {}

    // The array of records that read(record) reads one by one.
    template <typename Record> std::optional<QList<Record>> array(std::optional<Record> (Reader::*read)()) {
        QList<Record> records;
        if (!take('[')) {
            return std::nullopt;
        }
        if (take(']')) {
            return records;
        }
        // A comma asks for another element, so a trailing comma as in "[{},]" makes the next read
        // fail; anything other than ']' after the last element also fails.
        do {
            std::optional<Record> record = (this->*read)();
            if (!record) {
                return std::nullopt;
            }
            records.append(std::move(*record));
        } while (take(','));
        return take(']') ? std::optional(std::move(records)) : std::nullopt;
    }

    // The members of an object, each once, among the given keys: member(index) reads the value of the one
    // with that index and says whether it did.
    template <std::size_t count, typename Member>
    bool object(const std::array<QByteArrayView, count> &keys, std::array<bool, count> &seen, Member member) {
        if (!take('{')) {
            return false;
        }
        if (take('}')) {
            return true;
        }
        do {
            const std::optional<RawString> key = string();
            // index starts at count, meaning no match, when the key is missing or escaped, so
            // key->text is read only when a plain key exists.
            std::size_t index = key && key->plain ? 0 : count;
            while (index < count && keys[index] != key->text) {
                ++index;
            }
            // Fails on an unknown or escaped key, a repeated key, a missing colon, or a member the
            // callback rejects; "{}" returns true with nothing seen, so callers check seen for
            // required keys.
            if (!key || index == count || seen[index] || !take(':') || !member(index)) {
                return false;
            }
            seen[index] = true;
        } while (take(','));
        return take('}');
    }

    bool atEnd() {
        skipSpace();
        return m_next == m_end;
    }

    std::optional<DevEnvironment> environment() {
        // The enum order matches the keys array, so the index object passes names the member.
        enum { Id, Name, Command, WorkingDirectory, Ide, Port, FolderId };
        static const std::array<QByteArrayView, 7> keys{"id",  "name", "command", "workingDirectory",
                                                        "ide", "port", "folderId"};
        static const QList<std::pair<QByteArray, IDEType>> ides = namesOf(allIDETypes());
        std::array<bool, 7> seen{};
        std::array<RawString, 7> strings;
        std::optional<qint64> port;
        bool hasFolder = false;
        const bool read = object(keys, seen, [&](std::size_t member) {
            // Only port and folderId accept null, which leaves port empty and hasFolder false; a
            // null in any other member fails in string().
            if ((member == Port || member == FolderId) && takeWord("null")) {
                return true;
            }
            if (member == Port) {
                port = integer();
                return port.has_value();
            }
            const std::optional<RawString> text = string();
            if (text) {
                strings[member] = *text;
                // hasFolder tells a folderId string apart from null or absence, since
                // strings[FolderId] otherwise stays a default RawString.
                hasFolder = hasFolder || member == FolderId;
            }
            return text.has_value();
        });
        // port and folderId may be absent; the other five members are required.
        if (!read || !seen[Id] || !seen[Name] || !seen[Command] || !seen[WorkingDirectory] || !seen[Ide]) {
            return std::nullopt;
        }
        // Conversions come after the parse, so the lambda only stores raw views; any failed
        // conversion rejects the whole record.
        const std::optional<QUuid> id = uuid(strings[Id]);
        const std::optional<IDEType> ide = named(strings[Ide], ides);
        const std::optional<QUuid> folderId = hasFolder ? uuid(strings[FolderId]) : std::optional<QUuid>();
        std::optional<QString> name = decode(strings[Name]);
        std::optional<QString> command = decode(strings[Command]);
        std::optional<QString> directory = decode(strings[WorkingDirectory]);
        if (!id || !ide || (hasFolder && !folderId) || !name || !command || !directory) {
            return std::nullopt;
        }
        return DevEnvironment{*id,  std::move(*name), std::move(*command), std::move(*directory), *ide,
                              port, folderId};
    }

    // An object of two string members, "id" and the other one: the id, and the other's text as it stands.
    std::optional<std::pair<QUuid, RawString>> idAnd(QByteArrayView other) {
        const std::array<QByteArrayView, 2> keys{"id", other};
        std::array<bool, 2> seen{};
        std::array<RawString, 2> strings;
        const bool read = object(keys, seen, [&](std::size_t member) {
            const std::optional<RawString> text = string();
            // On failure the slot still gets a value, but object then returns false and the slot
            // is never used.
            strings[member] = text.value_or(RawString());
            return text.has_value();
        });
        // Both members are required; only the id is converted here, and the caller decodes or
        // matches the other string.
        const std::optional<QUuid> id = read && seen[0] && seen[1] ? uuid(strings[0]) : std::nullopt;
        return id ? std::optional(std::pair(*id, strings[1])) : std::nullopt;
    }

    std::optional<EnvironmentFolder> folder() {
        const std::optional<std::pair<QUuid, RawString>> record = idAnd("name");
        std::optional<QString> name = record ? decode(record->second) : std::nullopt;
        if (!name) {
            return std::nullopt;
        }
        return EnvironmentFolder{record->first, std::move(*name)};
    }

    std::optional<TopLevelItem> orderEntry() {
        static const QList<std::pair<QByteArray, TopLevelItem::Kind>> kinds =
            namesOf(QList<TopLevelItem::Kind>{TopLevelItem::Kind::Folder, TopLevelItem::Kind::Env});
        const std::optional<std::pair<QUuid, RawString>> record = idAnd("kind");
        const std::optional<TopLevelItem::Kind> kind = record ? named(record->second, kinds) : std::nullopt;
        if (!kind) {
            return std::nullopt;
        }
        return TopLevelItem{*kind, record->first};
    }

    std::optional<StoreFileReader::Folders> folders() {
        static const std::array<QByteArrayView, 2> keys{"folders", "topLevelOrder"};
        std::array<bool, 2> seen{};
        std::optional<QList<EnvironmentFolder>> folders;
        std::optional<QList<TopLevelItem>> order;
        // Index 0 is "folders"; the only other index object can pass is 1, "topLevelOrder".
        const bool read = object(keys, seen, [&](std::size_t member) {
            if (member == 0) {
                folders = array(&Reader::folder);
                return folders.has_value();
            }
            order = array(&Reader::orderEntry);
            return order.has_value();
        });
        // An absent member leaves its optional empty, so both members are required without
        // checking seen.
        if (!read || !folders || !order) {
            return std::nullopt;
        }
        return StoreFileReader::Folders{std::move(*folders), std::move(*order)};
    }

private:
    void skipSpace() {
        while (m_next != m_end && (*m_next == ' ' || *m_next == '\n' || *m_next == '\r' || *m_next == '\t')) {
            ++m_next;
        }
    }

    bool take(char c) {
        skipSpace();
        if (m_next != m_end && *m_next == c) {
            ++m_next;
            return true;
        }
        return false;
    }

    bool takeWord(QByteArrayView word) {
        skipSpace();
        // This is a prefix match: "nullx" passes here and then fails at the following comma or
        // brace check.
        if (QByteArrayView(m_next, m_end - m_next).startsWith(word)) {
            m_next += word.size();
            return true;
        }
        return false;
    }

    // A whole number without fraction or exponent, of at most 15 digits: every reader takes it exactly.
    std::optional<qint64> integer() {
        skipSpace();
        const bool negative = m_next != m_end && *m_next == '-';
        const char *digits = m_next + (negative ? 1 : 0);
        const char *end = digits;
        while (end != m_end && *end >= '0' && *end <= '9') {
            ++end;
        }
        const qsizetype count = end - digits;
        // Rejects a missing number (also a bare '-'), more than 15 digits, a leading zero as in
        // "07" ("0" alone passes), and a following fraction or exponent; "-42," gives 42, returns
        // -42 and leaves m_next at the comma.
        if (count == 0 || count > 15 || (count > 1 && *digits == '0') ||
            (end != m_end && (*end == '.' || *end == 'e' || *end == 'E'))) {
            return std::nullopt;
        }
        qint64 number = 0;
        for (const char *digit = digits; digit != end; ++digit) {
            number = number * 10 + (*digit - '0');
        }
        // m_next moves only on success.
        m_next = end;
        return negative ? -number : number;
    }

    // A string without control characters, as it stands between its quotes.
    std::optional<RawString> string() {
        if (!take('"')) {
            return std::nullopt;
        }
        // ASCII but the quote, the backslash and control characters.
        static constexpr std::array<bool, 256> plainBytes = [] {
            std::array<bool, 256> plain{};
            for (int c = 0x20; c < 0x80; ++c) {
                plain[c] = c != '"' && c != '\\';
            }
            return plain;
        }();
        const char *start = m_next;
        bool plain = true;
        for (;;) {
            while (m_next != m_end && plainBytes[uchar(*m_next)]) {
                ++m_next;
            }
            // The input ended before the closing quote.
            if (m_next == m_end) {
                return std::nullopt;
            }
            const uchar c = uchar(*m_next);
            if (c == '"') {
                break;
            }
            if (c < 0x20) {
                return std::nullopt;
            }
            plain = false;
            // A backslash also skips the next byte, so an escaped quote does not end the string;
            // the escape itself is checked later by decode.
            m_next += c == '\\' && m_next + 1 != m_end ? 2 : 1;
        }
        // The view excludes both quotes; the post-increment steps past the closing one.
        return RawString{QByteArrayView(start, m_next++ - start), plain};
    }

    const char *m_next;
    const char *m_end;
};

} // namespace

namespace StoreFileReader {

std::optional<QList<DevEnvironment>> environments(QByteArrayView text) {
    Reader reader(text);
    std::optional<QList<DevEnvironment>> records = reader.array(&Reader::environment);
    // Trailing non-whitespace bytes reject the whole file.
    return records && reader.atEnd() ? records : std::nullopt;
}

std::optional<Folders> folders(QByteArrayView text) {
    Reader reader(text);
    std::optional<Folders> file = reader.folders();
    return file && reader.atEnd() ? file : std::nullopt;
}

} // namespace StoreFileReader
