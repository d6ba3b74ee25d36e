#pragma once

#include "Models/DevEnvironment.h"
#include "Models/EnvironmentFolder.h"
#include "Models/TopLevelItem.h"

#include "Services/ListenerLookup.h"
#include "Services/UnreadOrderEntries.h"

#include <QByteArray>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

// The user's environments, folders and top-level display order, kept in two JSON files in the data
// folder: ~/Library/Mobile Documents/com~apple~CloudDocs/Tolvin when it or its parent exists, else
// ~/.tolvin, decided anew at every use. Loads both files when created; every change is written at once.
// Run state lives in memory and in the registry of running processes, never in the files.
class EnvironmentStore : public QObject {
    Q_OBJECT

public:
    explicit EnvironmentStore(QObject *parent = nullptr);

    // The change operations take their records by value: callers often pass an element of the lists
    // being changed.

    const QList<DevEnvironment> &environments() const { return m_environments; }
    // The environment with that id, or null; valid until the list changes.
    const DevEnvironment *environment(const QUuid &id) const;
    const QList<EnvironmentFolder> &folders() const { return m_folders; }
    const QList<TopLevelItem> &topLevelOrder() const { return m_topLevelOrder; }

    // The environments file, "environments.json" in the data folder.
    QString storageURL() const;

    // A data file that existed at creation but could not be read: why, and the name it is set aside
    // under before anything is written over it. Loading goes on without it; while the environments file
    // is unread, the order keeps the places of its top-level environments, so the file put back brings
    // them back where they were.
    struct UnreadableFile {
        QString path;
        QString reason;
        QString asidePath;
    };
    const QList<UnreadableFile> &unreadableFiles() const { return m_unreadableFiles; }

    void add(DevEnvironment environment);
    // Replaces the record with the same id, keeping its run state; moves its order entry when its
    // folder changed.
    void update(DevEnvironment environment);
    // Removes the record and its order entry; its process, registry entry, log and icon stay.
    void deleteEnvironment(DevEnvironment environment);
    void addFolder(EnvironmentFolder folder);
    void updateFolder(EnvironmentFolder folder);
    // Moves the folder's environments to the end of the top level, removes the folder and its icon.
    void deleteFolder(EnvironmentFolder folder);
    // The environments of one folder, in list order.
    QList<DevEnvironment> environments(const QUuid &folderId) const;

    void setRunning(const QUuid &id, qint32 pid);
    void setStopped(const QUuid &id);

    // Moves one order entry so that it ends at targetIndex (a live drag); nothing is saved.
    void moveTopLevelItem(int sourceIndex, int targetIndex);

    void save();
    void loadFolders();
    void saveFolders();

    // The export bundle: {"environments", "folders", "topLevelOrder", "version": 1}.
    QByteArray exportJSON() const;
    // Replaces everything with an export bundle or a bare environments array, then saves both files.
    // When the bytes are neither, returns false with *error set and changes nothing.
    bool importJSON(const QByteArray &data, QString *error = nullptr);

Q_SIGNALS:
    void environmentsChanged();
    void foldersChanged();
    void topLevelOrderChanged();
    // Once an operation's changes are all in (after its notifications and its saves), when it changed
    // anything: a view of the lists follows once per operation rather than once per notification.
    void changesCompleted();
    // A save did not reach its file, which keeps its previous bytes: the words printed before the reason
    // ("Failed to save environments:" or "Failed to save folders:") and the reason.
    void saveFailed(const QString &failure, const QString &reason);

private:
    std::optional<QString> iCloudURL() const;
    QString homeFolderURL() const;
    QString foldersURL() const;

    // Takes back the registry's processes at once and adopts port listeners once lsof has answered.
    void reconnectRunningProcesses();
    struct ListenerCandidate {
        QUuid id;
        qint64 port = 0;
    };
    void adoptListeners(const QList<ListenerCandidate> &candidates,
                        const ListenerLookup::Listeners &listeners);
    void rebuildDefaultTopLevelOrder();
    void reconcileTopLevelOrder();
    void noteUnreadable(const QString &path, const QString &reason);
    int indexOfEnvironment(const QUuid &id) const;

    // Marks a public operation under way; the outermost one, once over, sends changesCompleted().
    class Operation {
    public:
        explicit Operation(EnvironmentStore &store);
        ~Operation();
        Operation(const Operation &) = delete;
        Operation &operator=(const Operation &) = delete;

    private:
        EnvironmentStore &m_store;
    };

    // Each runs one change of its list and notifies once.
    template <typename Change> void changeEnvironments(Change change);
    template <typename Change> void changeFolders(Change change);
    template <typename Change> void changeOrder(Change change);

    // Writes atomically, first setting aside a file at the path that failed to load.
    bool writeFile(const QString &path, const QByteArray &data, QString *error);
    void reportSaveFailure(const QString &failure, const QString &reason);
    void setAsideUnreadable(const QString &path);

    QList<DevEnvironment> m_environments;
    QList<EnvironmentFolder> m_folders;
    QList<TopLevelItem> m_topLevelOrder;
    // Files that exist but did not load; they are renamed before anything is written over them.
    QSet<QString> m_unreadablePaths;
    QList<UnreadableFile> m_unreadableFiles;
    UnreadOrderEntries m_unreadEntries;
    int m_operations = 0;
    bool m_changedInOperation = false;
    QFutureWatcher<ListenerLookup::Listeners> m_listenerWatcher;
};
