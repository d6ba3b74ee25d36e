#pragma once

#include "Models/DevEnvironment.h"
#include "Models/TopLevelItem.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

// A store's tests: each case starts in a home of its own, with no process recorded as running.
class EnvironmentStoreFixture : public QObject {
    Q_OBJECT

protected:
    static inline const QUuid envA{"{AAAAAAAA-0000-4000-8000-000000000001}"};
    static inline const QUuid envB{"{AAAAAAAA-0000-4000-8000-000000000002}"};
    static inline const QUuid envC{"{AAAAAAAA-0000-4000-8000-000000000003}"};
    static inline const QUuid folderF{"{FFFFFFFF-0000-4000-8000-000000000001}"};
    static inline const QUuid folderG{"{FFFFFFFF-0000-4000-8000-000000000002}"};

    static QString dataFolder();
    static QString environmentsPath();
    static QString foldersPath();

    // With a known id, as read back from a file.
    static DevEnvironment environment(const QUuid &id, const QString &name,
                                      std::optional<QUuid> folder = std::nullopt);

    static QByteArray environmentsFile(const QList<DevEnvironment> &environments);
    static QByteArray entry(const char *kind, const QUuid &id);

    using Order = QList<TopLevelItem>;
    static TopLevelItem env(const QUuid &id);
    static TopLevelItem folder(const QUuid &id);

private Q_SLOTS:
    void init();
};
