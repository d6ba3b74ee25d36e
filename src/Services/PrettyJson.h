#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QStringView>
#include <QVarLengthArray>

// The text form of the data files: UTF-8, every array element and object member on its own line
// indented by two spaces per level, members as `"key" : value` in ascending key order, "/" written
// as "\/", empty containers as [] and {}, and no line feed after the last bracket.
namespace PrettyJson {

QByteArray write(const QJsonValue &value);

// Writes that text piece by piece, straight from the values, without building a JSON tree first. The
// caller gives the members of an object in ascending key order.
class Writer {
public:
    explicit Writer(qsizetype expectedSize = 0) { m_out.reserve(expectedSize); }

    void beginArray();
    void endArray();
    void beginObject();
    void endObject();
    // Starts a member of the object under way; its value follows.
    void key(QLatin1StringView key);
    void key(QStringView key);

    void string(QStringView text);
    // A string of printable ASCII without quotes, backslashes or slashes (an identifier, a name of a kind):
    // its bytes as they are.
    void plainString(QByteArrayView text);
    void integer(qint64 number);
    void value(const QJsonValue &value);

    QByteArray take() { return std::move(m_out); }

private:
    // Before a value: its line, when it is an element of an array.
    void startValue();
    void startLine();
    void beginContainer(char open);
    void endContainer(char close);
    void number(const QJsonValue &value);

    QByteArray m_out;
    // One level per open array or object: whether it is an array, and whether it has anything in it yet.
    struct Level {
        bool isArray = false;
        bool empty = true;
    };
    QVarLengthArray<Level, 8> m_levels;
};

} // namespace PrettyJson
