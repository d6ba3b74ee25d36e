// The environments list in the popover with 1,000 and 10,000 environments: for each change a user makes
// (a rename, an import of 1,000 environments whose bundle has an empty display order, deleting a folder
// of 100, Run and Stop) the time the store's call takes, the longest turn of the event loop after it, the
// time until the popover paints the change, and the store's saves on their own, which the change waits
// for by design. Also the list's first paint. Run through tests/run-isolated.sh (the store writes to
// $HOME):
//
//   tests/run-isolated.sh build-bench/bench/bench_list [runs]
#include "App/AppDelegate.h"
#include "App/Popover.h"
#include "Services/EnvironmentStore.h"
#include "Services/ProcessManager.h"
#include "Views/ContentView.h"
#include "Views/EnvironmentsListView.h"
#include "Views/Helpers/Colors.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int folderMembers = 100;
constexpr int importedCount = 1000;

DevEnvironment environmentNamed(int index) {
    DevEnvironment environment;
    environment.name = QStringLiteral("service %1").arg(index);
    environment.command = QStringLiteral("npm run dev -- --port %1").arg(3000 + index % 5000);
    environment.workingDirectory = QStringLiteral("/home/dev/projects/service-%1").arg(index);
    environment.ide = IDEType::VSCode;
    return environment;
}

// `count` environments: the first 100 in a folder that comes first in the order, the others at the top
// level after it.
QByteArray baseBundle(int count) {
    const EnvironmentFolder folder{QUuid::createUuid(), QStringLiteral("Clients")};
    QJsonArray environments;
    QJsonArray order{TopLevelItem{TopLevelItem::Kind::Folder, folder.id}.toJson()};
    for (int index = 0; index < count; ++index) {
        DevEnvironment environment = environmentNamed(index);
        if (index < folderMembers)
            environment.folderId = folder.id;
        else
            order.append(TopLevelItem{TopLevelItem::Kind::Env, environment.id}.toJson());
        environments.append(environment.toJson());
    }
    return QJsonDocument(QJsonObject{{"environments", environments},
                                     {"folders", QJsonArray{folder.toJson()}},
                                     {"topLevelOrder", order},
                                     {"version", 1}})
        .toJson();
}

// 1,000 environments, none in a folder, with an empty display order: the store appends an entry for each.
QByteArray importBundle() {
    QJsonArray environments;
    for (int index = 0; index < importedCount; ++index)
        environments.append(environmentNamed(index).toJson());
    return QJsonDocument(QJsonObject{{"environments", environments},
                                     {"folders", QJsonArray()},
                                     {"topLevelOrder", QJsonArray()},
                                     {"version", 1}})
        .toJson();
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// The first paint of the popover after a mark.
class Watch : public QObject {
public:
    explicit Watch(QWidget *window)
        : m_window(window) {
        qApp->installEventFilter(this);
    }

    void mark() {
        m_sinceMark.start();
        m_paintedAt = -1;
    }
    double paintedAt() const { return m_paintedAt; }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && m_paintedAt < 0 && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == m_window)
            m_paintedAt = m_sinceMark.nsecsElapsed() / 1e6;
        return false;
    }

private:
    QWidget *m_window;
    QElapsedTimer m_sinceMark;
    double m_paintedAt = -1;
};

// Runs the event loop, one turn after the other, until the popover has painted and whatever the change
// started (a 0.2 s animation) is over; gives the longest turn, the longest the GUI thread was blocked.
double settle(const Watch &watch) {
    QElapsedTimer since;
    since.start();
    double longest = 0;
    while (since.elapsed() < 300 || (watch.paintedAt() < 0 && since.elapsed() < 5000)) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        longest = std::max(longest, turn.nsecsElapsed() / 1e6);
        QThread::usleep(500);
    }
    return longest;
}

struct Change {
    const char *name;
    std::function<void()> prepare; // not measured
    std::function<void()> change;
    std::function<void()> saves; // the saves the change makes, alone
};

struct Figures {
    QList<double> call, turn, painted, save, beyondSave;
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("TOLVIN_TEST_SANDBOX")) {
        std::fputs("run through tests/run-isolated.sh\n", stderr);
        return 2;
    }
    const int runs = argc >= 2 ? std::max(1, atoi(argv[1])) : 5;
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    EnvironmentStore *store = delegate.environmentStore();
    QWidget *window = delegate.popover();
    if (!delegate.popover()->isShown())
        delegate.togglePopover();
    Watch watch(window);
    const QByteArray imported = importBundle();

    std::printf("runs: %d (medians); ms; \"beyond save\" is the time to the paint less the saves' own\n",
                runs);
    std::printf("%-8s %-14s %9s %9s %11s %9s %12s\n", "envs", "change", "save", "call", "later turn",
                "painted", "beyond save");
    for (const int count : {1000, 10000}) {
        const QByteArray base = baseBundle(count);
        const auto reset = [&] {
            store->importJSON(base);
            watch.mark();
            settle(watch);
        };
        reset();

        // The list's first paint: a new list in a 340 x 720 window.
        QList<double> firstPaint;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            QWidget listWindow;
            listWindow.setAttribute(Qt::WA_DontShowOnScreen);
            Colors::applyDarkPalette(&listWindow);
            auto *layout = new QVBoxLayout(&listWindow);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(new EnvironmentsListView(
                delegate.popover()->findChild<ContentView *>(QStringLiteral("contentView"))));
            listWindow.resize(340, 720);
            listWindow.show();
            listWindow.grab();
            firstPaint.append(timer.nsecsElapsed() / 1e6);
        }

        const auto firstTopLevel = [store] { return *store->environment(store->topLevelOrder().at(1).id); };
        const QList<Change> changes{
            {"rename",
             {},
             [&] {
                 DevEnvironment environment = firstTopLevel();
                 environment.name += QStringLiteral("!");
                 store->update(environment);
             },
             [&] { store->save(); }},
            {"import 1,000", reset, [&] { store->importJSON(imported); },
             [&] {
                 store->save();
                 store->saveFolders();
             }},
            {"folder delete", reset, [&] { store->deleteFolder(store->folders().first()); },
             [&] {
                 store->save();
                 store->saveFolders();
             }},
            // Run and Stop write the registry of running processes, not the data files.
            {"run",
             [&] {
                 store->setStopped(firstTopLevel().id);
                 settle(watch);
             },
             [&] { store->setRunning(firstTopLevel().id, 1); },
             [&] { ProcessManager::savePID(1, firstTopLevel().id); }},
            {"stop",
             [&] {
                 store->setRunning(firstTopLevel().id, 1);
                 settle(watch);
             },
             [&] { store->setStopped(firstTopLevel().id); },
             [&] { ProcessManager::removePID(firstTopLevel().id); }},
        };
        for (const Change &change : changes) {
            Figures figures;
            for (int run = 0; run < runs; ++run) {
                if (change.prepare)
                    change.prepare();
                watch.mark();
                QElapsedTimer timer;
                timer.start();
                change.change();
                figures.call.append(timer.nsecsElapsed() / 1e6);
                figures.turn.append(settle(watch));
                figures.painted.append(watch.paintedAt());
                timer.start();
                change.saves();
                figures.save.append(timer.nsecsElapsed() / 1e6);
                figures.beyondSave.append(figures.painted.last() - figures.save.last());
            }
            std::printf("%-8d %-14s %9.1f %9.1f %11.1f %9.1f %12.1f\n", count, change.name,
                        median(figures.save), median(figures.call), median(figures.turn),
                        median(figures.painted), median(figures.beyondSave));
            std::fflush(stdout);
        }
        std::printf("%-8d %-14s %9s %9s %11s %9.1f\n", count, "first paint", "", "", "", median(firstPaint));
        reset();
    }
    return 0;
}
