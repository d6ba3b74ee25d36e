/*
 * Loads, edits and saves three lists: environments, folders, and the top-level order that
 * interleaves folders with environments that have no folder. Loading reads the environments file,
 * then the folders file; each is tried with the store file reader before falling back to plain
 * JSON decoding. A file that fails to load is recorded, so it is renamed aside before the first
 * write over it. Every public change opens an Operation and routes each list edit through
 * changeEnvironments, changeFolders or changeOrder, which notify and flag a change; the outermost
 * Operation sends changesCompleted when it ends.
 */
#include "EnvironmentStore.h"

#include "Models/JsonFields.h"
#include "Models/UuidString.h"
#include "Platform/AtomicFile.h"
#include "Platform/Console.h"
#include "Platform/PlatformPaths.h"
#include "Services/FaviconService.h"
#include "Services/ProcessManager.h"
#include "Services/StoreFileReader.h"
#include "Services/StoreFileText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtConcurrent>

#include <utility>

namespace {

// Both names are joined to the folder that storageURL chooses, so the two files always sit side by
// side.
const QString environmentsFileName = QStringLiteral("environments.json");
const QString foldersFileName = QStringLiteral("folders.json");

// Decodes the array element by element with Record::fromJson and stops at the first failure, whose
// error names the list and index: a bad third folder gives "folders 2: " and the record's reason.
// An empty array yields an empty list.
template <typename Record>
std::optional<QList<Record>> decodeArray(const QJsonValue &value, const QString &what, QString *error) {
    if (!value.isArray()) {
        *error = "expected an array of " + what;
        return std::nullopt;
    }
    const QJsonArray array = value.toArray();
    QList<Record> records;
    records.reserve(array.size());
    for (qsizetype index = 0; index < array.size(); ++index) {
        QString recordError;
        std::optional<Record> record = Record::fromJson(array.at(index), &recordError);
        if (!record) {
            *error = QStringLiteral("%1 %2: %3").arg(what).arg(index).arg(recordError);
            return std::nullopt;
        }
        records.append(std::move(*record));
    }
    return records;
}

// A parse error becomes Qt's description plus the byte offset where parsing stopped.
std::optional<QJsonDocument> parse(const QByteArray &data, QString *error) {
    QJsonParseError parseError;
    QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("%1 at offset %2").arg(parseError.errorString()).arg(parseError.offset);
        return std::nullopt;
    }
    return document;
}

// A directory at the path is refused with its own message before any open is attempted; other open
// failures report the file's error string.
std::optional<QByteArray> readFile(const QString &path, QString *error) {
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        *error = QFileInfo(path).isDir() ? path + " is a directory" : file.errorString();
        return std::nullopt;
    }
    return file.readAll();
}

// The store file reader is tried first; only when it returns nothing are the bytes parsed as JSON.
// A document that is not an array is passed on as an undefined value, so decodeArray reports
// "expected an array of environments".
std::optional<QList<DevEnvironment>> decodeEnvironmentsFile(const QByteArray &data, QString *error) {
    if (auto environments = StoreFileReader::environments(data)) {
        return environments;
    }
    const auto document = parse(data, error);
    return document ? decodeArray<DevEnvironment>(document->isArray() ? QJsonValue(document->array())
                                                                      : QJsonValue(),
                                                  "environments", error)
                    : std::nullopt;
}

struct FoldersFile {
    QList<EnvironmentFolder> folders;
    QList<TopLevelItem> topLevelOrder;
};

// Folders are decoded first and topLevelOrder only when they succeed, so *error holds the first
// failure. A missing key gives an undefined value, which fails as not an array.
std::optional<FoldersFile> decodeFoldersFile(const QJsonValue &value, QString *error) {
    if (!value.isObject()) {
        *error = QStringLiteral("expected an object with \"folders\" and \"topLevelOrder\"");
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    auto folders = decodeArray<EnvironmentFolder>(object.value("folders"), "folders", error);
    auto order = folders ? decodeArray<TopLevelItem>(object.value("topLevelOrder"), "topLevelOrder", error)
                         : std::nullopt;
    if (!order) {
        return std::nullopt;
    }
    return FoldersFile{std::move(*folders), std::move(*order)};
}

// Same two steps as the environments file: the store reader first, then a JSON object holding both
// keys.
std::optional<FoldersFile> decodeFoldersText(const QByteArray &data, QString *error) {
    if (auto file = StoreFileReader::folders(data)) {
        return FoldersFile{std::move(file->folders), std::move(file->topLevelOrder)};
    }
    const auto document = parse(data, error);
    return document ? decodeFoldersFile(document->isObject() ? QJsonValue(document->object()) : QJsonValue(),
                                        error)
                    : std::nullopt;
}

} // namespace

// The Operation spans the whole load, so views get a single changesCompleted once both files are
// read. A missing environments file leaves the list empty without a message; an unreadable one is
// noted and the list also stays empty. Folders load afterwards because building and reconciling
// the order reads the environment list.
EnvironmentStore::EnvironmentStore(QObject *parent)
    : QObject(parent) {
    const Operation operation(*this);
    const QString path = storageURL();
    if (QFileInfo::exists(path)) {
        QString error;
        const auto data = readFile(path, &error);
        const auto environments = data ? decodeEnvironmentsFile(*data, &error) : std::nullopt;
        if (environments) {
            changeEnvironments([&](QList<DevEnvironment> &list) { list = *environments; });
            // Process recovery runs only after a successful load, since adoption looks
            // environments up by id.
            reconnectRunningProcesses();
        } else {
            Console::printLine("Failed to load environments: " + error);
            noteUnreadable(path, error);
        }
    }
    loadFolders();
}

// The cloud location wins when either the app's folder or its parent exists; in the second case
// writeFile creates the missing folder on the first save.
std::optional<QString> EnvironmentStore::iCloudURL() const {
    const QString candidate =
        PlatformPaths::homeDirectory() + "/Library/Mobile Documents/com~apple~CloudDocs/Tolvin";
    if (QFileInfo::exists(candidate) || QFileInfo::exists(QFileInfo(candidate).path())) {
        return candidate + '/' + environmentsFileName;
    }
    return std::nullopt;
}

QString EnvironmentStore::homeFolderURL() const {
    return PlatformPaths::homeDirectory() + "/.tolvin/" + environmentsFileName;
}

QString EnvironmentStore::storageURL() const {
    return iCloudURL().value_or(homeFolderURL());
}

QString EnvironmentStore::foldersURL() const {
    return QFileInfo(storageURL()).path() + '/' + foldersFileName;
}

// Operations nest, as loadFolders does inside the constructor; the inner ones only raise and lower
// the count.
EnvironmentStore::Operation::Operation(EnvironmentStore &store)
    : m_store(store) {
    ++m_store.m_operations;
}

// std::exchange clears the flag as it reads it, so the next operation starts clean, and an
// operation that changed nothing sends no signal. Each method declares its Operation first, so it
// is destroyed after that method's saves.
EnvironmentStore::Operation::~Operation() {
    if (--m_store.m_operations == 0 && std::exchange(m_store.m_changedInOperation, false))
        Q_EMIT m_store.changesCompleted();
}

// Each call is one notification, so update() emits environmentsChanged three times but
// changesCompleted only once.
template <typename Change> void EnvironmentStore::changeEnvironments(Change change) {
    change(m_environments);
    m_changedInOperation = true;
    Q_EMIT environmentsChanged();
}

template <typename Change> void EnvironmentStore::changeFolders(Change change) {
    change(m_folders);
    m_changedInOperation = true;
    Q_EMIT foldersChanged();
}

template <typename Change> void EnvironmentStore::changeOrder(Change change) {
    change(m_topLevelOrder);
    m_changedInOperation = true;
    Q_EMIT topLevelOrderChanged();
}

const DevEnvironment *EnvironmentStore::environment(const QUuid &id) const {
    const int index = indexOfEnvironment(id);
    return index < 0 ? nullptr : &m_environments.at(index);
}

// Linear scan that returns the first matching index, or -1 when none matches.
int EnvironmentStore::indexOfEnvironment(const QUuid &id) const {
    for (int index = 0; index < m_environments.size(); ++index) {
        if (m_environments.at(index).id == id) {
            return index;
        }
    }
    return -1;
}

// Only an environment without a folder gets a top-level entry, and only then is the folders file
// written; an environment inside a folder gets no entry of its own.
void EnvironmentStore::add(DevEnvironment environment) {
    const Operation operation(*this);
    changeEnvironments([&](QList<DevEnvironment> &list) { list.append(environment); });
    if (!environment.folderId) {
        changeOrder([&](QList<TopLevelItem> &order) {
            order.append({TopLevelItem::Kind::Env, environment.id});
        });
        saveFolders();
    }
    save();
}

// An unknown id is ignored. The record is replaced whole, then status and pid are copied back from
// the old record, so run state survives whatever the caller's copy holds.
void EnvironmentStore::update(DevEnvironment environment) {
    const Operation operation(*this);
    const int index = indexOfEnvironment(environment.id);
    if (index < 0) {
        return;
    }
    const DevEnvironment old = m_environments.at(index);
    changeEnvironments([&](QList<DevEnvironment> &list) { list[index] = environment; });
    changeEnvironments([&](QList<DevEnvironment> &list) { list[index].status = old.status; });
    changeEnvironments([&](QList<DevEnvironment> &list) { list[index].pid = old.pid; });

    const TopLevelItem entry{TopLevelItem::Kind::Env, environment.id};
    // With the folder unchanged, the order is untouched and only the environments file is written.
    if (old.folderId == environment.folderId) {
        save();
        return;
    }
    // Leaving the top level removes the entry, and arriving there appends it at the end. A move
    // between two folders changes no entry, but the folders file is still rewritten.
    if (!old.folderId) {
        changeOrder([&](QList<TopLevelItem> &order) { order.removeAll(entry); });
    } else if (!environment.folderId) {
        changeOrder([&](QList<TopLevelItem> &order) { order.append(entry); });
    }
    saveFolders();
    save();
}

// The record and any top-level entry are both removed. Whether an entry existed is checked before
// the removal, and the folders file is rewritten only in that case.
void EnvironmentStore::deleteEnvironment(DevEnvironment environment) {
    const Operation operation(*this);
    changeEnvironments([&](QList<DevEnvironment> &list) {
        list.removeIf([&](const DevEnvironment &candidate) { return candidate.id == environment.id; });
    });
    const TopLevelItem entry{TopLevelItem::Kind::Env, environment.id};
    const bool hadEntry = m_topLevelOrder.contains(entry);
    changeOrder([&](QList<TopLevelItem> &order) { order.removeAll(entry); });
    save();
    if (hadEntry) {
        saveFolders();
    }
}

// A new folder's entry goes to the end of the top-level order.
void EnvironmentStore::addFolder(EnvironmentFolder folder) {
    const Operation operation(*this);
    changeFolders([&](QList<EnvironmentFolder> &list) { list.append(folder); });
    changeOrder([&](QList<TopLevelItem> &order) { order.append({TopLevelItem::Kind::Folder, folder.id}); });
    saveFolders();
}

// Only the first folder with that id is replaced; an unknown id changes and saves nothing.
void EnvironmentStore::updateFolder(EnvironmentFolder folder) {
    const Operation operation(*this);
    for (int index = 0; index < m_folders.size(); ++index) {
        if (m_folders.at(index).id == folder.id) {
            changeFolders([&](QList<EnvironmentFolder> &list) { list[index] = folder; });
            saveFolders();
            return;
        }
    }
}

// Each member loses its folder and is appended to the top level in list order, before the folder
// and its own order entry are removed. The loop never changes the list's size, so the count read
// up front stays valid.
void EnvironmentStore::deleteFolder(EnvironmentFolder folder) {
    const Operation operation(*this);
    const int count = m_environments.size();
    for (int index = 0; index < count; ++index) {
        if (m_environments.at(index).folderId == folder.id) {
            changeEnvironments([&](QList<DevEnvironment> &list) { list[index].folderId.reset(); });
            changeOrder([&](QList<TopLevelItem> &order) {
                order.append({TopLevelItem::Kind::Env, m_environments.at(index).id});
            });
        }
    }
    changeFolders([&](QList<EnvironmentFolder> &list) {
        list.removeIf([&](const EnvironmentFolder &candidate) { return candidate.id == folder.id; });
    });
    changeOrder([&](QList<TopLevelItem> &order) {
        order.removeAll({TopLevelItem::Kind::Folder, folder.id});
    });
    // Folder icons are keyed by "folder_" followed by the formatted id.
    FaviconService::shared().removeIcon("folder_" + UuidString::format(folder.id));
    // Both files change: members lost their folder id, and the folder and its entry are gone.
    save();
    saveFolders();
}

// An environment with no folder never matches, since an empty optional compares unequal to any id.
QList<DevEnvironment> EnvironmentStore::environments(const QUuid &folderId) const {
    QList<DevEnvironment> members;
    for (const DevEnvironment &environment : m_environments) {
        if (environment.folderId == folderId) {
            members.append(environment);
        }
    }
    return members;
}

// When the environment is already running with the same pid, nothing changes and the registry is
// not rewritten. Otherwise the pid is also stored in ProcessManager's registry, which
// reconnectRunningProcesses reads back at the next start.
void EnvironmentStore::setRunning(const QUuid &id, qint32 pid) {
    const Operation operation(*this);
    const int index = indexOfEnvironment(id);
    if (index < 0) {
        return;
    }
    const DevEnvironment &environment = m_environments.at(index);
    if (environment.status == RunStatus::Running && environment.pid == pid) {
        return;
    }
    changeEnvironments([&](QList<DevEnvironment> &list) { list[index].status = RunStatus::Running; });
    changeEnvironments([&](QList<DevEnvironment> &list) { list[index].pid = pid; });
    ProcessManager::savePID(pid, id);
}

// Unknown or already stopped environments are left alone, which also skips touching the registry.
void EnvironmentStore::setStopped(const QUuid &id) {
    const Operation operation(*this);
    const int index = indexOfEnvironment(id);
    if (index < 0 || m_environments.at(index).status == RunStatus::Stopped) {
        return;
    }
    changeEnvironments([&](QList<DevEnvironment> &list) { list[index].status = RunStatus::Stopped; });
    changeEnvironments([&](QList<DevEnvironment> &list) { list[index].pid.reset(); });
    ProcessManager::removePID(id);
}

// An index out of range on either side is ignored. QList::move puts the item at targetIndex:
// moving 0 to 2 in [A,B,C] gives [B,C,A].
void EnvironmentStore::moveTopLevelItem(int sourceIndex, int targetIndex) {
    const Operation operation(*this);
    const int count = m_topLevelOrder.size();
    if (sourceIndex < 0 || sourceIndex >= count || targetIndex < 0 || targetIndex >= count) {
        return;
    }
    changeOrder([&](QList<TopLevelItem> &order) { order.move(sourceIndex, targetIndex); });
}

// Recovered processes whose environment still exists are marked running at once; recovered entries
// with no matching environment are skipped.
void EnvironmentStore::reconnectRunningProcesses() {
    QSet<QUuid> adopted;
    for (const ProcessManager::RunningProcess &process : ProcessManager::recoverRunningProcesses()) {
        const int index = indexOfEnvironment(process.environmentId);
        if (index >= 0) {
            changeEnvironments([&](QList<DevEnvironment> &list) {
                list[index].status = RunStatus::Running;
                list[index].pid = process.pid;
            });
            adopted.insert(process.environmentId);
        }
    }
    // The listeners are looked up in one lsof run on the thread pool: start-up does not wait for it.
    QList<ListenerCandidate> candidates;
    // The candidates are the environments not adopted above that have a port. Their ports are
    // gathered for a single lookup covering all of them.
    QList<qint64> ports;
    for (const DevEnvironment &environment : std::as_const(m_environments)) {
        if (!adopted.contains(environment.id) && environment.port) {
            candidates.append({environment.id, *environment.port});
            ports.append(*environment.port);
        }
    }
    if (candidates.isEmpty()) {
        return;
    }
    // The candidate list is copied into the slot. When the answer comes, adoptListeners checks
    // each candidate against the lists as they are then.
    connect(&m_listenerWatcher, &QFutureWatcher<ListenerLookup::Listeners>::finished, this,
            [this, candidates] { adoptListeners(candidates, m_listenerWatcher.result()); });
    // QtConcurrent::run executes the lookup on the global thread pool. The slot's context object
    // is this store, so adoptListeners runs on the store's thread.
    m_listenerWatcher.setFuture(QtConcurrent::run([ports] { return ListenerLookup::find(ports); }));
}

// Runs as its own operation, so all adoptions produce one changesCompleted. Each port is looked up
// in listeners, and the value found is used as the pid, both in memory and in the registry.
void EnvironmentStore::adoptListeners(const QList<ListenerCandidate> &candidates,
                                      const ListenerLookup::Listeners &listeners) {
    const Operation operation(*this);
    for (const ListenerCandidate &candidate : candidates) {
        const int index = indexOfEnvironment(candidate.id);
        const auto listener = listeners.constFind(candidate.port);
        // Only an environment still stopped on the same port: a run started meanwhile stays as it is.
        if (index < 0 || listener == listeners.cend() ||
            m_environments.at(index).status != RunStatus::Stopped ||
            m_environments.at(index).port != candidate.port) {
            continue;
        }
        changeEnvironments([&](QList<DevEnvironment> &list) {
            list[index].status = RunStatus::Running;
            list[index].pid = *listener;
        });
        ProcessManager::savePID(*listener, candidate.id);
    }
}

// A missing folders file gets the default order (folders, then top-level environments), which is
// written at once. An unreadable one gets the same default but is not written, so the next folders
// save sets the file aside first.
void EnvironmentStore::loadFolders() {
    const Operation operation(*this);
    const QString path = foldersURL();
    if (!QFileInfo::exists(path)) {
        rebuildDefaultTopLevelOrder();
        saveFolders();
        return;
    }
    QString error;
    const auto data = readFile(path, &error);
    const auto file = data ? decodeFoldersText(*data, &error) : std::nullopt;
    if (!file) {
        Console::printLine("Failed to load folders: " + error);
        noteUnreadable(path, error);
        rebuildDefaultTopLevelOrder();
        return;
    }
    // While the environments file is unreadable, the loaded order goes to m_unreadEntries with a
    // test for ids that are currently known, before reconciliation drops entries for unknown
    // environments.
    if (m_unreadablePaths.contains(storageURL())) {
        m_unreadEntries.keep(file->topLevelOrder,
                             [this](const QUuid &id) { return indexOfEnvironment(id) >= 0; });
    }
    changeFolders([&](QList<EnvironmentFolder> &list) { list = file->folders; });
    changeOrder([&](QList<TopLevelItem> &order) { order = file->topLevelOrder; });
    // Reconciling makes the loaded order match the loaded lists: stale entries go and missing ones
    // are appended.
    reconcileTopLevelOrder();
}

// The aside name is the path plus ".unreadable-" and a yyyyMMdd-HHmmss stamp; if that name exists,
// -2, -3 and so on are tried. Only the name is chosen here; the rename waits for the first write.
void EnvironmentStore::noteUnreadable(const QString &path, const QString &reason) {
    m_unreadablePaths.insert(path);
    const QString stamp = path + ".unreadable-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    QString aside = stamp;
    for (int attempt = 2; QFileInfo::exists(aside); ++attempt) {
        aside = stamp + '-' + QString::number(attempt);
    }
    m_unreadableFiles.append({path, reason, aside});
}

// The whole list is written each time. On failure, the in-memory list stays as it is and the
// failure is reported.
void EnvironmentStore::save() {
    QString error;
    if (!writeFile(storageURL(), StoreFileText::environments(m_environments), &error)) {
        reportSaveFailure(QStringLiteral("Failed to save environments:"), error);
    }
}

// The order written is m_unreadEntries.placedIn applied to the live order, not the live order
// alone.
void EnvironmentStore::saveFolders() {
    QString error;
    if (!writeFile(foldersURL(), StoreFileText::folders(m_folders, m_unreadEntries.placedIn(m_topLevelOrder)),
                   &error)) {
        reportSaveFailure(QStringLiteral("Failed to save folders:"), error);
    }
}

// The same two parts are printed and signalled, so a view can show the failure alongside its
// reason.
void EnvironmentStore::reportSaveFailure(const QString &failure, const QString &reason) {
    Console::printLine(failure + ' ' + reason);
    Q_EMIT saveFailed(failure, reason);
}

// The data folder is created on demand, since a location may be used for the first time. An
// unreadable file at the path is renamed before the atomic write replaces it. AtomicFile::write
// returns a message on failure and nothing on success.
bool EnvironmentStore::writeFile(const QString &path, const QByteArray &data, QString *error) {
    const QString folder = QFileInfo(path).path();
    if (!QFileInfo::exists(folder) && !QDir().mkpath(folder)) {
        *error = "could not create the folder " + folder;
        return false;
    }
    setAsideUnreadable(path);
    if (const std::optional<QString> failure = AtomicFile::write(path, data)) {
        *error = *failure;
        return false;
    }
    return true;
}

// Only paths recorded as unreadable are touched; if the file has vanished since, the record is
// dropped and nothing is renamed. The last aside name recorded for the path is used, with -2, -3
// and so on tried if that name is now taken. A failed rename keeps the path recorded, so the next
// write tries again, while this write still goes ahead.
void EnvironmentStore::setAsideUnreadable(const QString &path) {
    if (!m_unreadablePaths.contains(path)) {
        return;
    }
    if (!QFileInfo::exists(path)) {
        m_unreadablePaths.remove(path);
        return;
    }
    // The name the user was told of, unless something took it since.
    QString planned;
    for (const UnreadableFile &file : std::as_const(m_unreadableFiles)) {
        if (file.path == path) {
            planned = file.asidePath;
        }
    }
    QString aside = planned;
    for (int attempt = 2; QFileInfo::exists(aside); ++attempt) {
        aside = planned + '-' + QString::number(attempt);
    }
    if (QFile::rename(path, aside)) {
        m_unreadablePaths.remove(path);
        Console::printLine("Set aside the unreadable " + path + " as " + aside);
    }
}

// Folders come first in list order, then environments without a folder in list order: folders F1,
// F2 and loose environments E1, E3 give [F1, F2, E1, E3].
void EnvironmentStore::rebuildDefaultTopLevelOrder() {
    QList<TopLevelItem> order;
    for (const EnvironmentFolder &folder : m_folders) {
        order.append({TopLevelItem::Kind::Folder, folder.id});
    }
    for (const DevEnvironment &environment : m_environments) {
        if (!environment.folderId) {
            order.append({TopLevelItem::Kind::Env, environment.id});
        }
    }
    changeOrder([&](QList<TopLevelItem> &list) { list = std::move(order); });
}

// First removes entries whose folder no longer exists, or whose environment is gone or now sits in
// a folder. Then it appends, in list order, every folder and top-level environment that still has
// no entry.
void EnvironmentStore::reconcileTopLevelOrder() {
    QSet<QUuid> folderIds;
    for (const EnvironmentFolder &folder : m_folders) {
        folderIds.insert(folder.id);
    }
    QSet<QUuid> topLevelIds;
    for (const DevEnvironment &environment : m_environments) {
        if (!environment.folderId) {
            topLevelIds.insert(environment.id);
        }
    }
    changeOrder([&](QList<TopLevelItem> &order) {
        order.removeIf([&](const TopLevelItem &item) {
            return item.kind == TopLevelItem::Kind::Folder ? !folderIds.contains(item.id)
                                                           : !topLevelIds.contains(item.id);
        });
    });
    QSet<QUuid> present;
    for (const TopLevelItem &item : m_topLevelOrder) {
        present.insert(item.id);
    }
    // The loops run over copies of the lists, so notifications sent from inside them cannot
    // disturb the iteration. The set of present ids is gathered once, after the removal pass.
    for (const EnvironmentFolder &folder : QList<EnvironmentFolder>(m_folders)) {
        if (!present.contains(folder.id)) {
            changeOrder([&](QList<TopLevelItem> &order) {
                order.append({TopLevelItem::Kind::Folder, folder.id});
            });
        }
    }
    for (const DevEnvironment &environment : QList<DevEnvironment>(m_environments)) {
        if (!environment.folderId && !present.contains(environment.id)) {
            changeOrder([&](QList<TopLevelItem> &order) {
                order.append({TopLevelItem::Kind::Env, environment.id});
            });
        }
    }
}

// The bundle is built from the lists in memory, not read from disk.
QByteArray EnvironmentStore::exportJSON() const {
    return StoreFileText::exportBundle(m_environments, m_folders, m_topLevelOrder);
}

// Two shapes are accepted. An object with a whole-number "version", an "environments" array and
// both folders keys replaces all three lists. A bare environments array clears the folders and
// rebuilds the default order. Nothing changes until one shape has decoded fully.
bool EnvironmentStore::importJSON(const QByteArray &data, QString *error) {
    const Operation operation(*this);
    QString reason;
    const std::optional<QJsonDocument> document = parse(data, &reason);
    const QJsonObject bundle = document && document->isObject() ? document->object() : QJsonObject();
    // Any whole-number value makes the object count as a bundle; its size is not checked.
    const bool hasVersion = JsonFields::wholeNumber(bundle.value("version")).has_value();
    auto environments =
        hasVersion ? decodeArray<DevEnvironment>(bundle.value("environments"), "environments", &reason)
                   : std::nullopt;
    const auto folders = environments ? decodeFoldersFile(bundle, &reason) : std::nullopt;
    if (folders) {
        changeEnvironments([&](QList<DevEnvironment> &list) { list = *environments; });
        changeFolders([&](QList<EnvironmentFolder> &list) { list = folders->folders; });
        changeOrder([&](QList<TopLevelItem> &order) { order = folders->topLevelOrder; });
        reconcileTopLevelOrder();
    } else {
        // When the bundle attempt fails, this attempt overwrites reason, so a failed import
        // reports why the bytes are not an environments array, or the parse error when they are
        // not JSON at all.
        environments = document ? decodeArray<DevEnvironment>(
                                      document->isArray() ? QJsonValue(document->array()) : QJsonValue(),
                                      "environments", &reason)
                                : std::nullopt;
        if (!environments) {
            if (error) {
                *error = reason;
            }
            return false;
        }
        changeEnvironments([&](QList<DevEnvironment> &list) { list = *environments; });
        changeFolders([](QList<EnvironmentFolder> &list) { list.clear(); });
        rebuildDefaultTopLevelOrder();
    }
    // What is imported replaces the unread environments' places too.
    m_unreadEntries.clear();
    // Both files are written. If an unreadable file was recorded at either path, it is set aside
    // by its write.
    save();
    saveFolders();
    return true;
}
