/*
 * Watches the user's configuration folders and the named files in them, emitting changed() after
 * every notice from either. The folders are fixed once by start(); watch() adds only paths that
 * exist and are not yet watched, and runs again on each notice.
 */
#include "KdeConfigWatcher.h"

#include "KdeConfig.h"

#include <QDir>
#include <QFileInfo>

KdeConfigWatcher::KdeConfigWatcher(const QStringList &fileNames, QObject *parent)
    : QObject(parent)
    , m_fileNames(fileNames) {
    // Re-adding first picks up a file renamed over the old one, which the watcher had dropped.
    const auto rewatch = [this] {
        watch();
        Q_EMIT changed();
    };
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, rewatch);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, rewatch);
}

void KdeConfigWatcher::start() {
    m_folders = KdeConfig().userFolders();
    watch();
}

void KdeConfigWatcher::watch() {
    // A file replaced is no longer watched, and kdedefaults/ comes with the first global theme applied.
    for (const QString &folder : std::as_const(m_folders)) {
        // A missing folder is added on a later notice, such as its parent folder changing when it
        // is created.
        if (QFileInfo(folder).isDir() && !m_watcher.directories().contains(folder))
            m_watcher.addPath(folder);
        for (const QString &name : std::as_const(m_fileNames)) {
            const QString path = QDir(folder).filePath(name);
            if (QFileInfo::exists(path) && !m_watcher.files().contains(path))
                m_watcher.addPath(path);
        }
    }
}
