#include "PrettyJson.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

class Writer {
public:
    QByteArray take() { return std::move(m_out); }

    void value(const QJsonValue &value, int depth)
    {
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
    void indent(int depth) { m_out.append(depth * 2, ' '); }

    void number(const QJsonValue &value)
    {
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

    void string(const QString &text)
    {
        static const char hex[] = "0123456789abcdef";
        const QByteArray utf8 = text.toUtf8();
        m_out += '"';
        for (const char c : utf8) {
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
                if (static_cast<unsigned char>(c) < 0x20) {
                    m_out += "\\u00";
                    m_out += hex[(c >> 4) & 0xf];
                    m_out += hex[c & 0xf];
                } else {
                    m_out += c;
                }
            }
        }
        m_out += '"';
    }

    void array(const QJsonArray &array, int depth)
    {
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

    void object(const QJsonObject &object, int depth)
    {
        if (object.isEmpty()) {
            m_out += "{}";
            return;
        }
        QStringList keys = object.keys();
        if (!std::is_sorted(keys.begin(), keys.end())) {
            std::sort(keys.begin(), keys.end());
        }
        m_out += "{\n";
        bool first = true;
        for (const QString &key : keys) {
            if (!first) {
                m_out += ",\n";
            }
            first = false;
            indent(depth + 1);
            string(key);
            m_out += " : ";
            value(object.value(key), depth + 1);
        }
        m_out += '\n';
        indent(depth);
        m_out += '}';
    }

    QByteArray m_out;
};

} // namespace

namespace PrettyJson {

QByteArray write(const QJsonValue &value)
{
    Writer writer;
    writer.value(value, 0);
    return writer.take();
}

} // namespace PrettyJson
