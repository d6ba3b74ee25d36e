#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>

// Tells of changes to KDE configuration files of the given names in the folders the user's session writes
// (KdeConfig::userFolders: the user's configuration folder and its kdedefaults/). KDE writes a file anew
// and renames it over the old one, which the folders tell of; the files are watched for writes in place.
class KdeConfigWatcher : public QObject {
    Q_OBJECT

public:
    explicit KdeConfigWatcher(const QStringList &fileNames, QObject *parent = nullptr);

    // Follows the files from now on.
    void start();

Q_SIGNALS:
    // A file may have changed (or any other file in the folders).
    void changed();

private:
    void watch();

    QStringList m_fileNames;
    QStringList m_folders;
    QFileSystemWatcher m_watcher;
};
