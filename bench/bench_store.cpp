// Store save and load with 1,000 and 10,000 environments, the data-file writer next to
// QJsonDocument::toJson on the same data, the file's bytes replaced through AtomicFile (written, flushed
// with fsync, renamed, the folder flushed) next to QSaveFile (buffered, flushed with fdatasync at commit,
// renamed; the folder not flushed), and a load with ports next to the listener look-up it starts. Then the
// changes a user makes (rename, import of 1,000 with an empty display order, deleting a folder of 100, Run,
// Stop): how many notifications each sends, its time and the time of its saves alone. Run through
// tests/run-isolated.sh (it writes to $HOME).
#include "BenchRecords.h"
#include "Platform/AtomicFile.h"
#include "Services/EnvironmentStore.h"
#include "Services/ListenerLookup.h"
#include "Services/PrettyJson.h"
#include "Services/ProcessManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using BenchRecords::bundle;
using BenchRecords::environmentNamed;
using BenchRecords::median;

// The best of several runs, in milliseconds.
double bestOf(int runs, const std::function<void()> &work) {
    double best = 1e12;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

// The changes a user makes, on the store alone.
void timeChanges() {
    struct Change {
        const char *name;
        std::function<void(EnvironmentStore &)> prepare; // not timed
        std::function<void(EnvironmentStore &)> change;
        std::function<void(EnvironmentStore &)> saves;
    };
    const auto bothFiles = [](EnvironmentStore &store) {
        store.save();
        store.saveFolders();
    };
    const QByteArray imported = bundle(1000, 0);
    QByteArray base;
    const auto freshBase = [&base](EnvironmentStore &store) { store.importJSON(base); };
    const auto stopped = [](EnvironmentStore &store) { store.setStopped(store.environments().last().id); };
    const auto running = [](EnvironmentStore &store) { store.setRunning(store.environments().last().id, 1); };
    const QList<Change> changes{
        {"rename",
         {},
         [](EnvironmentStore &store) {
             DevEnvironment environment = store.environments().last();
             environment.name += '!';
             store.update(environment);
         },
         [](EnvironmentStore &store) { store.save(); }},
        {"import 1,000", freshBase, [&](EnvironmentStore &store) { store.importJSON(imported); }, bothFiles},
        {"folder delete", freshBase,
         [](EnvironmentStore &store) { store.deleteFolder(store.folders().first()); }, bothFiles},
        {"run", stopped, running,
         [](EnvironmentStore &store) { ProcessManager::savePID(1, store.environments().last().id); }},
        {"stop", running, stopped,
         [](EnvironmentStore &store) { ProcessManager::removePID(store.environments().last().id); }},
    };
    std::printf("%8s %-14s %14s %10s %10s %12s\n", "envs", "change", "notifications", "call ms", "saves ms",
                "beside ms");
    for (const int count : {1000, 10000}) {
        qputenv("HOME", QFile::encodeName(QDir::tempPath() + "/bench-changes-" + QString::number(count)));
        QDir().mkpath(qEnvironmentVariable("HOME"));
        base = bundle(count, 100);
        EnvironmentStore store;
        store.importJSON(base);
        int notifications = 0;
        for (const auto signal : {&EnvironmentStore::environmentsChanged, &EnvironmentStore::foldersChanged,
                                  &EnvironmentStore::topLevelOrderChanged})
            QObject::connect(&store, signal, [&notifications] { ++notifications; });
        for (const Change &change : changes) {
            QList<double> call, saves;
            int sent = 0;
            for (int run = 0; run < 5; ++run) {
                if (change.prepare)
                    change.prepare(store);
                notifications = 0;
                QElapsedTimer timer;
                timer.start();
                change.change(store);
                call.append(timer.nsecsElapsed() / 1e6);
                sent = notifications;
                timer.start();
                change.saves(store);
                saves.append(timer.nsecsElapsed() / 1e6);
            }
            std::printf("%8d %-14s %14d %10.2f %10.2f %12.2f\n", count, change.name, sent, median(call),
                        median(saves), median(call) - median(saves));
        }
    }
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("TOLVIN_TEST_SANDBOX")) {
        std::fputs("run through tests/run-isolated.sh\n", stderr);
        return 2;
    }
    std::printf("%8s %12s %12s %14s %14s %8s\n", "envs", "save ms", "load ms", "writer ms", "toJson ms",
                "ratio");
    struct Replacing {
        int count;
        qint64 bytes;
        double atomicFile;
        double saveFile;
    };
    QList<Replacing> replacing;
    for (const int count : {1000, 10000}) {
        qputenv("HOME", QFile::encodeName(QDir::tempPath() + "/bench-" + QString::number(count)));
        QDir().mkpath(qEnvironmentVariable("HOME"));
        QJsonArray array;
        {
            EnvironmentStore store;
            const QUuid folder = QUuid::createUuid();
            store.addFolder({folder, "Clients"});
            for (int i = 0; i < count; ++i) {
                DevEnvironment environment = environmentNamed(i);
                if (i % 3 == 0) {
                    environment.folderId = folder;
                }
                array.append(environment.toJson());
            }
            // One import fills the store without writing the files once per environment.
            store.importJSON(QJsonDocument(array).toJson());
            const double save = bestOf(5, [&] { store.save(); });
            const double load = bestOf(5, [] { EnvironmentStore reloaded; });
            const double ours = bestOf(5, [&] { PrettyJson::write(array); });
            const double qt = bestOf(5, [&] { QJsonDocument(array).toJson(QJsonDocument::Indented); });
            std::printf("%8d %12.2f %12.2f %14.2f %14.2f %8.2f\n", count, save, load, ours, qt, ours / qt);
            const QByteArray bytes = PrettyJson::write(array);
            const QString path = QDir::homePath() + "/replaced.json";
            replacing.append(
                {count, bytes.size(), bestOf(5, [&] { AtomicFile::write(path, bytes); }), bestOf(5, [&] {
                     QSaveFile file(path);
                     file.open(QIODevice::WriteOnly);
                     file.write(bytes);
                     file.commit();
                 })});
        }
    }
    std::printf("%8s %12s %16s %16s\n", "envs", "bytes", "AtomicFile ms", "QSaveFile ms");
    for (const Replacing &each : replacing) {
        std::printf("%8d %12lld %16.2f %16.2f\n", each.count, each.bytes, each.atomicFile, each.saveFile);
    }
    // Loading takes back the live processes of the registry of running ones and starts, on the thread pool,
    // one look-up of the listeners on the ports of the others: the kernel's socket tables, then one lsof run
    // for those of the ports that are listening (none here: no lsof at all). The load does not wait for it.
    const int withPorts = 50;
    QJsonArray array;
    QList<qint64> ports;
    for (int i = 0; i < withPorts; ++i) {
        array.append(
            DevEnvironment{.name = "web", .command = "true", .workingDirectory = "/", .port = 40000 + i}
                .toJson());
        ports.append(40000 + i);
    }
    qputenv("HOME", QFile::encodeName(QDir::tempPath() + "/bench-ports"));
    EnvironmentStore(nullptr).importJSON(QJsonDocument(array).toJson());
    const double load = bestOf(3, [] { EnvironmentStore reloaded; });
    QThreadPool::globalInstance()->waitForDone();
    const double lookUp = bestOf(3, [&] { ListenerLookup::find(ports); });
    std::printf(
        "load with %d ports, none listening: %.1f ms; the look-up it starts on the thread pool: %.1f ms\n",
        withPorts, load, lookUp);
    timeChanges();
    return 0;
}
