/*
 * Points HOME at the sandbox's home folder for each case. It derives the store's file paths under
 * that folder and builds the records and raw JSON text that the store reads.
 */
#include "EnvironmentStoreFixture.h"

#include "TestRecords.h"
#include "TestSandbox.h"

#include "Models/UuidString.h"
#include "Platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

void EnvironmentStoreFixture::init() {
    // The data folder below follows HOME, and the running-pid default is removed so no earlier
    // value is read.
    qputenv("HOME", QFile::encodeName(TestSandbox::makeFolder("home")));
    UserDefaults::remove("runningPIDs");
}

QString EnvironmentStoreFixture::dataFolder() {
    return QDir::homePath() + "/.tolvin";
}
QString EnvironmentStoreFixture::environmentsPath() {
    return dataFolder() + "/environments.json";
}
QString EnvironmentStoreFixture::foldersPath() {
    return dataFolder() + "/folders.json";
}

DevEnvironment EnvironmentStoreFixture::environment(const QUuid &id, const QString &name,
                                                    std::optional<QUuid> folder) {
    DevEnvironment record = TestRecords::environment(name, folder, "run " + name);
    record.id = id;
    record.ide = IDEType::Zed;
    return record;
}

QByteArray EnvironmentStoreFixture::environmentsFile(const QList<DevEnvironment> &environments) {
    QByteArray text = "[";
    for (const DevEnvironment &env : environments) {
        text += QJsonDocument(env.toJson()).toJson(QJsonDocument::Compact) + ",";
    }
    // The comma after the last record is dropped. With no records nothing is chopped, which gives
    // "[]".
    text.chop(environments.isEmpty() ? 0 : 1);
    return text + "]";
}

QByteArray EnvironmentStoreFixture::entry(const char *kind, const QUuid &id) {
    // Builds one top-level order entry by hand: the kind string and the formatted id inside a JSON
    // object.
    return QByteArray("{\"kind\":\"") + kind + "\",\"id\":\"" + UuidString::format(id).toLatin1() + "\"}";
}

// Shorthand for the two top-level kinds, used to state the orders a case expects.
TopLevelItem EnvironmentStoreFixture::env(const QUuid &id) {
    return {TopLevelItem::Kind::Env, id};
}
TopLevelItem EnvironmentStoreFixture::folder(const QUuid &id) {
    return {TopLevelItem::Kind::Folder, id};
}
