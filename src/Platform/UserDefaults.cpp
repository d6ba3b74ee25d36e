/*
 * Stores settings as one JSON object in a file under the generic config location. value() reads
 * the whole file, and setValue() and remove() read it, edit the map and write it all back through
 * AtomicFile. Nothing is cached between calls, so each call sees the file as it is at that moment.
 */
#include "UserDefaults.h"

#include "AtomicFile.h"
#include "Console.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>

namespace {

QString filePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Tolvin/com.tolvin.app.json");
}

QVariantMap earlierSettings() {
    const QSettings settings(QStringLiteral("Tolvin"), QStringLiteral("com.tolvin.app"));
    QVariantMap values;
    for (const QString &key : settings.allKeys()) {
        values.insert(key, settings.value(key));
    }
    return values;
}

// Every value; a file that does not hold a JSON object counts as empty.
QVariantMap readAll() {
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly)) {
        // The QSettings values are used only when the file does not exist, and an existing but
        // unreadable file gives no values. The first setValue() or remove() then writes those
        // earlier values into the new file together with the change.
        return file.exists() ? QVariantMap() : earlierSettings();
    }
    // Invalid JSON or a top-level array gives an empty object, so every key reads as its default.
    return QJsonDocument::fromJson(file.readAll()).object().toVariantMap();
}

void writeAll(const QVariantMap &values) {
    const QString path = filePath();
    const QString folder = QFileInfo(path).path();
    // Failures are only printed: callers get no error, and the change is not saved.
    if (!QDir().mkpath(folder)) {
        Console::printLine("Failed to save settings: could not create the folder " + folder);
        return;
    }
    if (const std::optional<QString> error =
            AtomicFile::write(path, QJsonDocument(QJsonObject::fromVariantMap(values)).toJson())) {
        Console::printLine("Failed to save settings: " + *error);
    }
}

} // namespace

namespace UserDefaults {

QVariant value(const QString &key, const QVariant &defaultValue) {
    return readAll().value(key, defaultValue);
}

void setValue(const QString &key, const QVariant &value) {
    QVariantMap values = readAll();
    values.insert(key, value);
    writeAll(values);
}

void remove(const QString &key) {
    QVariantMap values = readAll();
    values.remove(key);
    writeAll(values);
}

} // namespace UserDefaults
