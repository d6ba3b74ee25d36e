#include "PrettyJson.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

class Writer {
public:
    QByteArray take() { return std::move(m_out); }

    void value(const QJsonValue &value, int depth) {
        switch (value.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            m_out += "null";
            break;
        case QJsonValue::Bool:
            m_out += value.toBool() ? "true" : "false";
            break;
        case QJsonValue::Double:
            number(value);
            break;
        case QJsonValue::String:
            string(value.toString());
            break;
        case QJsonValue::Array:
            array(value.toArray(), depth);
            break;
        case QJsonValue::Object:
            object(value.toObject(), depth);
            break;
        }
    }

private:
    static bool hasSortedKeys(const QJsonObject &object) {
        for (auto previous = object.begin(), it = previous + 1; it != object.end(); previous = it++) {
            if (it.key() < previous.key()) {
                return false;
            }
        }
        return true;
    }

    void indent(int depth) { m_out.append(depth * 2, ' '); }

    void number(const QJsonValue &value) {
        if (value.toVariant().typeId() == QMetaType::LongLong) {
            m_out += QByteArray::number(value.toInteger());
            return;
        }
        const double number = value.toDouble();
        if (std::trunc(number) == number && std::abs(number) < 1e15) {
            m_out += QByteArray::number(static_cast<qint64>(number));
        } else if (std::isfinite(number)) {
            m_out += QByteArray::number(number, 'g', 17);
        } else {
            m_out += "null";
        }
    }

    void string(QStringView text) {
        static const char hex[] = "0123456789abcdef";
        m_out += '"';
        for (qsizetype i = 0; i < text.size();) {
            const char16_t c = text.at(i).unicode();
            if (c >= 0x80) {
                qsizetype end = i + 1;
                while (end < text.size() && text.at(end).unicode() >= 0x80) {
                    ++end;
                }
                m_out += text.sliced(i, end - i).toUtf8();
                i = end;
                continue;
            }
            ++i;
            switch (c) {
            case '"':
                m_out += "\\\"";
                break;
            case '\\':
                m_out += "\\\\";
                break;
            case '/':
                m_out += "\\/";
                break;
            case '\b':
                m_out += "\\b";
                break;
            case '\f':
                m_out += "\\f";
                break;
            case '\n':
                m_out += "\\n";
                break;
            case '\r':
                m_out += "\\r";
                break;
            case '\t':
                m_out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    m_out += "\\u00";
                    m_out += hex[(c >> 4) & 0xf];
                    m_out += hex[c & 0xf];
                } else {
                    m_out += char(c);
                }
            }
        }
        m_out += '"';
    }

    void array(const QJsonArray &array, int depth) {
        if (array.isEmpty()) {
            m_out += "[]";
            return;
        }
        m_out += "[\n";
        bool first = true;
        for (const QJsonValue &element : array) {
            if (!first) {
                m_out += ",\n";
            }
            first = false;
            indent(depth + 1);
            value(element, depth + 1);
        }
        m_out += '\n';
        indent(depth);
        m_out += ']';
    }

    void object(const QJsonObject &object, int depth) {
        if (object.isEmpty()) {
            m_out += "{}";
            return;
        }
        m_out += "{\n";
        bool first = true;
        const auto member = [&](const QString &key, const QJsonValue &value) {
            if (!first) {
                m_out += ",\n";
            }
            first = false;
            indent(depth + 1);
            string(key);
            m_out += " : ";
            this->value(value, depth + 1);
        };
        // QJsonObject keeps its keys sorted; the fallback only guards that assumption.
        if (hasSortedKeys(object)) {
            for (auto it = object.begin(); it != object.end(); ++it) {
                member(it.key(), it.value());
            }
        } else {
            QStringList keys = object.keys();
            std::sort(keys.begin(), keys.end());
            for (const QString &key : keys) {
                member(key, object.value(key));
            }
        }
        m_out += '\n';
        indent(depth);
        m_out += '}';
    }

    QByteArray m_out;
};

} // namespace

namespace PrettyJson {

QByteArray write(const QJsonValue &value) {
    Writer writer;
    writer.value(value, 0);
    return writer.take();
}

} // namespace PrettyJson
