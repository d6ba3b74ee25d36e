/*
 * Writes JSON with two-space indentation, " : " between each key and its value, and object keys in
 * sorted order. Writer keeps a stack of levels; each level knows whether it is an array and
 * whether it has written anything yet. startLine() writes the separator and the indentation.
 * startValue() calls it only inside arrays, because inside objects key() has already started the
 * line. value() walks a QJsonValue recursively, and write() runs it on a fresh Writer.
 */
#include "PrettyJson.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

bool hasSortedKeys(const QJsonObject &object) {
    for (auto previous = object.begin(), it = previous + 1; it != object.end(); previous = it++) {
        if (it.key() < previous.key()) {
            return false;
        }
    }
    return true;
}

// Writes the escaped ASCII characters of text from index on into out, until the end or the first character
// beyond ASCII; gives the index it stopped at and moves out past what it wrote (at most six bytes each).
qsizetype escapeAscii(QStringView text, qsizetype index, char *&out) {
    static const char hex[] = "0123456789abcdef";
    for (; index < text.size(); ++index) {
        const char16_t c = text[index].unicode();
        if (c >= 0x80) {
            break;
        }
        // "/" is escaped too and comes out as "\/".
        if (c >= 0x20 && c != '"' && c != '\\' && c != '/') {
            *out++ = char(c);
            continue;
        }
        *out++ = '\\';
        switch (c) {
        case '"':
        case '\\':
        case '/':
            *out++ = char(c);
            break;
        case '\b':
            *out++ = 'b';
            break;
        case '\f':
            *out++ = 'f';
            break;
        case '\n':
            *out++ = 'n';
            break;
        case '\r':
            *out++ = 'r';
            break;
        case '\t':
            *out++ = 't';
            break;
        default:
            *out++ = 'u';
            *out++ = '0';
            *out++ = '0';
            *out++ = hex[(c >> 4) & 0xf];
            *out++ = hex[c & 0xf];
        }
    }
    return index;
}

} // namespace

namespace PrettyJson {

// The first entry of a level gets only a line feed, later ones a comma first. Indentation is two
// spaces per open level, so a value inside a top-level array gets two spaces.
void Writer::startLine() {
    Level &level = m_levels.last();
    m_out += level.empty ? "\n" : ",\n";
    level.empty = false;
    m_out.append(m_levels.size() * 2, ' ');
}

// A top-level value, or one that follows a key, stays on the current line.
void Writer::startValue() {
    if (!m_levels.isEmpty() && m_levels.last().isArray) {
        startLine();
    }
}

void Writer::beginContainer(char open) {
    startValue();
    m_out += open;
    // Each new level starts empty, so a container closed at once is written as "[]" or "{}" with
    // nothing between.
    m_levels.append({open == '[', true});
}

void Writer::endContainer(char close) {
    const bool empty = m_levels.last().empty;
    m_levels.removeLast();
    // A non-empty container closes on its own line, indented for the level that encloses it.
    if (!empty) {
        m_out += '\n';
        m_out.append(m_levels.size() * 2, ' ');
    }
    m_out += close;
}

void Writer::beginArray() {
    beginContainer('[');
}

void Writer::endArray() {
    endContainer(']');
}

void Writer::beginObject() {
    beginContainer('{');
}

void Writer::endObject() {
    endContainer('}');
}

void Writer::key(QLatin1StringView key) {
    startLine();
    m_out += '"';
    // The Latin-1 key is copied without escaping, so it is only right for keys that need none.
    m_out += QByteArrayView(key.data(), key.size());
    m_out += "\" : ";
}

void Writer::key(QStringView key) {
    startLine();
    string(key);
    m_out += " : ";
}

void Writer::string(QStringView text) {
    startValue();
    qsizetype used = m_out.size();
    m_out += '"';
    ++used;
    for (qsizetype index = 0; index < text.size();) {
        // Room for the rest as escaped ASCII; the capacity reserved before keeps this from reallocating.
        m_out.resize(used + (text.size() - index) * 6);
        char *out = m_out.data() + used;
        index = escapeAscii(text, index, out);
        used = out - m_out.constData();
        m_out.resize(used);
        // A run of non-ASCII characters is converted as one slice, so a surrogate pair is never
        // split.
        if (index < text.size()) {
            qsizetype end = index + 1;
            while (end < text.size() && text[end].unicode() >= 0x80) {
                ++end;
            }
            m_out += text.sliced(index, end - index).toUtf8();
            // used is set again because the append moved the end of the buffer.
            used = m_out.size();
            index = end;
        }
    }
    m_out += '"';
}

// The bytes are written as they are, with no escaping.
void Writer::plainString(QByteArrayView text) {
    startValue();
    m_out += '"';
    m_out += text;
    m_out += '"';
}

void Writer::integer(qint64 number) {
    startValue();
    m_out += QByteArray::number(number);
}

void Writer::number(const QJsonValue &value) {
    // A value held as a 64-bit integer keeps all of its digits, without a round trip through
    // double.
    if (value.toVariant().typeId() == QMetaType::LongLong) {
        integer(value.toInteger());
        return;
    }
    const double number = value.toDouble();
    // A whole number below 1e15 is written without a fraction, so 3.0 becomes "3". Other values
    // use 17 significant digits, so 0.1 becomes "0.10000000000000001".
    if (std::trunc(number) == number && std::abs(number) < 1e15) {
        integer(static_cast<qint64>(number));
        return;
    }
    startValue();
    // NaN and the infinities are not valid JSON and become null.
    m_out += std::isfinite(number) ? QByteArray::number(number, 'g', 17) : QByteArray("null");
}

void Writer::value(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        startValue();
        m_out += "null";
        break;
    case QJsonValue::Bool:
        startValue();
        m_out += value.toBool() ? "true" : "false";
        break;
    case QJsonValue::Double:
        number(value);
        break;
    case QJsonValue::String:
        string(value.toString());
        break;
    case QJsonValue::Array:
        beginArray();
        for (const QJsonValue &element : value.toArray()) {
            this->value(element);
        }
        endArray();
        break;
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        beginObject();
        // QJsonObject keeps its keys sorted; the fallback only guards that assumption.
        if (hasSortedKeys(object)) {
            for (auto it = object.begin(); it != object.end(); ++it) {
                key(it.key());
                this->value(it.value());
            }
        } else {
            // The fallback sorts with QString's operator<, the same order the fast path checks.
            QStringList keys = object.keys();
            std::sort(keys.begin(), keys.end());
            for (const QString &member : keys) {
                key(member);
                this->value(object.value(member));
            }
        }
        endObject();
        break;
    }
    }
}

QByteArray write(const QJsonValue &value) {
    Writer writer;
    writer.value(value);
    return writer.take();
}

} // namespace PrettyJson
