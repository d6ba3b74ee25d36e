// The popover with 1,000 and 10,000 environments, on each screen that shows the store: the environments
// list (with the toolbar's running count), the folders screen and an environment's detail screen. For each
// change a user makes (a rename, an import of 1,000 environments whose bundle has an empty display order,
// deleting a folder of 100, Run and Stop) the time the store's call takes, the longest turn of the event
// loop after it, the time until the popover paints the change, and the store's saves on their own, which
// the change waits for by design. Also the list's first paint. Run through tests/run-isolated.sh (the
// store writes to $HOME):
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
    bool onDetail;                 // the detail screen's environment outlives the change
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
    std::printf("%-8s %-8s %-14s %9s %9s %11s %9s %12s\n", "envs", "screen", "change", "save", "call",
                "later turn", "painted", "beyond save");
    auto *content = delegate.popover()->findChild<ContentView *>(QStringLiteral("contentView"));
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
            layout->addWidget(new EnvironmentsListView(content));
            listWindow.resize(340, 720);
            listWindow.show();
            listWindow.grab();
            firstPaint.append(timer.nsecsElapsed() / 1e6);
        }

        // The first environment at the top level and the first member of the folder; the base bundle keeps
        // their ids on every reset. Run and Stop change the environment that the screen shows: on the folders
        // screen, the member, whose run shows in its folder's row.
        const QUuid firstTopLevelId = store->topLevelOrder().at(1).id;
        const QUuid firstMemberId = store->environments().first().id;
        QUuid runTarget = firstTopLevelId;
        const auto firstTopLevel = [store, firstTopLevelId] { return *store->environment(firstTopLevelId); };
        const QList<Change> changes{
            {"rename",
             true,
             {},
             [&] {
                 DevEnvironment environment = firstTopLevel();
                 environment.name += QStringLiteral("!");
                 store->update(environment);
             },
             [&] { store->save(); }},
            {"import 1,000", false, reset, [&] { store->importJSON(imported); },
             [&] {
                 store->save();
                 store->saveFolders();
             }},
            {"folder delete", true, reset, [&] { store->deleteFolder(store->folders().first()); },
             [&] {
                 store->save();
                 store->saveFolders();
             }},
            // Run and Stop write the registry of running processes, not the data files.
            {"run", true,
             [&] {
                 reset();
                 store->setStopped(runTarget);
                 settle(watch);
             },
             [&] { store->setRunning(runTarget, 1); }, [&] { ProcessManager::savePID(1, runTarget); }},
            {"stop", true,
             [&] {
                 reset();
                 store->setRunning(runTarget, 1);
                 settle(watch);
             },
             [&] { store->setStopped(runTarget); }, [&] { ProcessManager::removePID(runTarget); }},
        };
        const QList<std::pair<const char *, std::function<PopoverScreen()>>> screens{
            {"list", [] { return PopoverScreen::list(); }},
            {"folders", [] { return PopoverScreen::foldersList(); }},
            {"detail", [&] { return PopoverScreen::detail(firstTopLevel()); }},
        };
        for (const auto &[screenName, screen] : screens) {
            reset();
            content->navigate(screen(), false);
            watch.mark();
            settle(watch);
            const bool detail = screen().kind() == PopoverScreen::Kind::Detail;
            runTarget = screen().kind() == PopoverScreen::Kind::FoldersList ? firstMemberId : firstTopLevelId;
            for (const Change &change : changes) {
                if (detail && !change.onDetail)
                    continue;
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
                std::printf("%-8d %-8s %-14s %9.1f %9.1f %11.1f %9.1f %12.1f\n", count, screenName,
                            change.name, median(figures.save), median(figures.call), median(figures.turn),
                            median(figures.painted), median(figures.beyondSave));
                std::fflush(stdout);
            }
        }
        content->navigate(PopoverScreen::list(), false);
        std::printf("%-8d %-8s %-14s %9s %9s %11s %9.1f\n", count, "list", "first paint", "", "", "",
                    median(firstPaint));
        reset();
    }
    return 0;
}
