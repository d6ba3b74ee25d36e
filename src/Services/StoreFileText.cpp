/*
 * Serialises records into the store's JSON text through one PrettyJson::Writer per file.
 * writeArray calls the write overload for the element type, and each overload emits its members in
 * alphabetical key order, leaving out folderId and port when they are absent. Folders and order
 * entries share writeIdAnd, since each is an id plus one string. The Writer gets a size estimate
 * from the records, and take() returns the finished bytes.
 */
#include "StoreFileText.h"

#include "Models/UuidString.h"
#include "Services/PrettyJson.h"

namespace {

using PrettyJson::Writer;

// Every UUID is written as a plain string in UuidString's Latin-1 form.
void uuid(Writer &writer, const QUuid &id) {
    writer.plainString(UuidString::formatLatin1(id));
}

void write(Writer &writer, const DevEnvironment &environment) {
    writer.beginObject();
    writer.key(QLatin1StringView("command"));
    writer.string(environment.command);
    // Absent optional members are left out, not written as null.
    if (environment.folderId) {
        writer.key(QLatin1StringView("folderId"));
        uuid(writer, *environment.folderId);
    }
    writer.key(QLatin1StringView("id"));
    uuid(writer, environment.id);
    writer.key(QLatin1StringView("ide"));
    writer.string(toRaw(environment.ide));
    writer.key(QLatin1StringView("name"));
    writer.string(environment.name);
    if (environment.port) {
        writer.key(QLatin1StringView("port"));
        writer.integer(*environment.port);
    }
    writer.key(QLatin1StringView("workingDirectory"));
    writer.string(environment.workingDirectory);
    writer.endObject();
}

// An object of two members, "id" and the other one, whose key sorts after it.
void writeIdAnd(Writer &writer, const QUuid &id, QLatin1StringView key, const QString &value) {
    writer.beginObject();
    writer.key(QLatin1StringView("id"));
    uuid(writer, id);
    writer.key(key);
    writer.string(value);
    writer.endObject();
}

void write(Writer &writer, const EnvironmentFolder &folder) {
    writeIdAnd(writer, folder.id, QLatin1StringView("name"), folder.name);
}

void write(Writer &writer, const TopLevelItem &item) {
    writeIdAnd(writer, item.id, QLatin1StringView("kind"), toRaw(item.kind));
}

// Overload resolution picks write for Record, and each record becomes one array element.
template <typename Record> void writeArray(Writer &writer, const QList<Record> &records) {
    writer.beginArray();
    for (const Record &record : records) {
        write(writer, record);
    }
    writer.endArray();
}

// Room for the text of an environment without its strings, and of a folder or an order entry, so that the
// text is rarely copied while it grows.
constexpr qsizetype environmentFrame = 240;
constexpr qsizetype entryFrame = 110;

// Two environments whose name, command and directory total 50 characters give 64 + 2*240 + 50 =
// 594; string sizes count UTF-16 units, so the figure is only an estimate of the bytes.
qsizetype expectedSize(const QList<DevEnvironment> &environments) {
    qsizetype size = 64;
    for (const DevEnvironment &environment : environments) {
        size += environmentFrame + environment.name.size() + environment.command.size() +
                environment.workingDirectory.size();
    }
    return size;
}

} // namespace

namespace StoreFileText {

QByteArray environments(const QList<DevEnvironment> &environments) {
    Writer writer(expectedSize(environments));
    writeArray(writer, environments);
    return writer.take();
}

QByteArray folders(const QList<EnvironmentFolder> &folders, const QList<TopLevelItem> &order) {
    // 3 folders and 5 order entries give 64 + 8*110 = 944.
    Writer writer(64 + (folders.size() + order.size()) * entryFrame);
    writer.beginObject();
    writer.key(QLatin1StringView("folders"));
    writeArray(writer, folders);
    writer.key(QLatin1StringView("topLevelOrder"));
    writeArray(writer, order);
    writer.endObject();
    return writer.take();
}

QByteArray exportBundle(const QList<DevEnvironment> &environments, const QList<EnvironmentFolder> &folders,
                        const QList<TopLevelItem> &order) {
    Writer writer(expectedSize(environments) + (folders.size() + order.size()) * entryFrame);
    writer.beginObject();
    writer.key(QLatin1StringView("environments"));
    writeArray(writer, environments);
    writer.key(QLatin1StringView("folders"));
    writeArray(writer, folders);
    writer.key(QLatin1StringView("topLevelOrder"));
    writeArray(writer, order);
    // "version" sorts last and is always the integer 1.
    writer.key(QLatin1StringView("version"));
    writer.integer(1);
    writer.endObject();
    return writer.take();
}

} // namespace StoreFileText
