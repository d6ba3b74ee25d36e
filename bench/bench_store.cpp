// Store save and load with 1,000, 10,000 and 100,000 environments, side by side in one run with the floor:
// Python's json.dump(indent=2, sort_keys=True) of the same data into a new file, fsync and rename, the way
// a script would keep such a file. Beside them the text writer (records straight to text) next to the JSON
// tree the files were written through before (toJson() of every record, then the same text form) and
// QJsonDocument::toJson; the file's bytes replaced through AtomicFile (written, flushed with fsync,
// renamed, the folder flushed) next to QSaveFile (buffered, flushed with fdatasync at commit, renamed; the
// folder not flushed); and a load with ports next to the listener look-up it starts. Then the changes a
// user makes (rename, import of 1,000 with an empty display order, deleting a folder of 100, Run, Stop):
// how many notifications each sends, its time and the time of its saves alone. Run through
// tests/run-isolated.sh (it writes to $HOME).
#include "BenchRecords.h"
#include "Platform/AtomicFile.h"
#include "Services/EnvironmentStore.h"
#include "Services/ListenerLookup.h"
#include "Services/PrettyJson.h"
#include "Services/ProcessManager.h"
#include "Services/StoreFileText.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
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

// Python's json.dump(indent=2, sort_keys=True) of the data file's content into a new file beside it, with
// fsync and rename: the load is not timed, the rest is, once.
double pythonSave(const QString &dataFile) {
    static const char *script = R"(
import json, os, sys, time
path = sys.argv[1]
with open(path, encoding="utf-8") as f:
    data = json.load(f)
target = path + ".python"
start = time.perf_counter()
with open(target + ".new", "w", encoding="utf-8") as f:
    json.dump(data, f, indent=2, sort_keys=True)
    f.flush()
    os.fsync(f.fileno())
os.rename(target + ".new", target)
print((time.perf_counter() - start) * 1000)
)";
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(script), dataFile});
    if (!python.waitForFinished(120000) || python.exitCode() != 0)
        qFatal("python3 failed: %s", python.readAllStandardError().constData());
    return python.readAllStandardOutput().trimmed().toDouble();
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
    for (const int count : {1000, 10000, 100000}) {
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
    std::printf("medians of 5 runs, the store's save and Python's interleaved\n");
    std::printf("%8s %10s %12s %8s %10s %10s %10s %12s\n", "envs", "save ms", "Python ms", "ratio", "load ms",
                "writer ms", "tree ms", "toJson ms");
    struct Replacing {
        int count;
        qint64 bytes;
        double atomicFile;
        double saveFile;
    };
    QList<Replacing> replacing;
    for (const int count : {1000, 10000, 100000}) {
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
            QList<double> save, python;
            for (int run = 0; run < 5; ++run) {
                save.append(bestOf(1, [&] { store.save(); }));
                python.append(pythonSave(store.storageURL()));
            }
            const double load = median({bestOf(1, [] { EnvironmentStore reloaded; }),
                                        bestOf(1, [] { EnvironmentStore reloaded; }),
                                        bestOf(1, [] { EnvironmentStore reloaded; })});
            const double writer = bestOf(5, [&] { StoreFileText::environments(store.environments()); });
            const double tree = bestOf(5, [&] {
                QJsonArray records;
                for (const DevEnvironment &environment : store.environments()) {
                    records.append(environment.toJson());
                }
                PrettyJson::write(records);
            });
            const double qt = bestOf(5, [&] { QJsonDocument(array).toJson(QJsonDocument::Indented); });
            std::printf("%8d %10.2f %12.2f %8.2f %10.2f %10.2f %10.2f %12.2f\n", count, median(save),
                        median(python), median(save) / median(python), load, writer, tree, qt);
            const QByteArray bytes = StoreFileText::environments(store.environments());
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
