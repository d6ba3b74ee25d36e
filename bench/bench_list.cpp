// The popover with 10,000 and 100,000 environments (100 of them in a folder that comes first), on each
// screen that shows the store: the environments list (with the toolbar's running count), the folders
// screen and an environment's detail screen. For each change a user makes there (a rename, an import of
// 1,000 environments whose bundle has an empty display order, deleting the folder, Run and Stop) the time
// the store's call takes, the longest turn of the event loop after it, the time until the popover paints
// the change (the first paint of a widget that shows it: the changed row, the detail's name or status,
// the rows' viewport once the list holds the new rows), the time from the end of the store's operation (its
// saves done, which the change waits for by design) to that paint, and the saves on their own. On the list
// alone: a search keystroke, a wheel step deep in the list, and going back to the list from the detail
// screen, each to the paint that shows it. Medians of the runs. Run through tests/run-isolated.sh (the store
// writes to $HOME):
//
//   tests/run-isolated.sh build-bench/bench/bench_list [runs] [environments...]
#include "App/AppDelegate.h"
#include "App/Popover.h"
#include "BenchRecords.h"
#include "Services/EnvironmentStore.h"
#include "Services/ProcessManager.h"
#include "Views/ContentView.h"
#include "Views/EnvironmentRowView.h"
#include "Views/EnvironmentsListView.h"
#include "Views/FolderRowView.h"
#include "Views/LazyRowStack.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QThread>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using BenchRecords::median;
using Shows = std::function<bool(QWidget *painted)>;

constexpr int folderMembers = 100;
constexpr int importedCount = 1000;

// The first paint, after a mark, of a widget of the popover that shows the change, and the end of the
// store's operation (its saves done) that made it.
class Watch : public QObject {
public:
    explicit Watch(EnvironmentStore *store) {
        qApp->installEventFilter(this);
        // Connected before any screen: the store's operation is over before the screens follow it.
        connect(store, &EnvironmentStore::changesCompleted, this, [this] {
            if (m_storeDoneAt < 0)
                m_storeDoneAt = m_sinceMark.nsecsElapsed() / 1e6;
        });
    }

    void setWindow(QWidget *window) { m_window = window; }
    void mark(Shows shows) {
        m_shows = std::move(shows);
        m_sinceMark.start();
        m_paintedAt = -1;
        m_storeDoneAt = -1;
    }
    double paintedAt() const { return m_paintedAt; }
    // The time from the end of the store's operation to the paint; from the mark without one.
    double beyondStore() const { return m_paintedAt - std::max(0.0, m_storeDoneAt); }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && m_paintedAt < 0 && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->window() == m_window && m_shows && m_shows(widget))
                m_paintedAt = m_sinceMark.nsecsElapsed() / 1e6;
        }
        return false;
    }

private:
    QWidget *m_window = nullptr;
    Shows m_shows;
    QElapsedTimer m_sinceMark;
    double m_paintedAt = -1;
    double m_storeDoneAt = -1;
};

// Runs the event loop, one turn after the other, until the change has painted and whatever it started (a
// 0.2 s animation) is over; gives the longest turn, the longest the GUI thread was blocked.
double settle(const Watch &watch) {
    QElapsedTimer since;
    since.start();
    double longest = 0;
    while (since.elapsed() < 300 || (watch.paintedAt() < 0 && since.elapsed() < 5000)) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // A screen left goes as it goes in the application, whose navigation runs inside an event: here,
        // outside any, nothing would delete it, and the hidden screen would go on following the store.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        longest = std::max(longest, turn.nsecsElapsed() / 1e6);
        QThread::usleep(500);
    }
    return longest;
}

// The widget or one of its parents, of that type (and object name, when given).
template <typename Widget> Widget *within(QWidget *painted, const char *name = nullptr) {
    for (QWidget *widget = painted; widget; widget = widget->parentWidget()) {
        auto *found = qobject_cast<Widget *>(widget);
        if (found && (!name || widget->objectName() == QLatin1String(name)))
            return found;
    }
    return nullptr;
}

struct Change {
    const char *name;
    std::function<void()> prepare; // not measured
    std::function<void()> change;
    std::function<void()> saves; // the saves the change makes, alone
    // What shows the change on each screen: none where the screen does not show it.
    std::function<Shows()> onList, onFolders, onDetail;
};

struct Figures {
    QList<double> call, turn, painted, save, beyondSave;
};

void printRow(int count, const char *screen, const char *change, const Figures &figures) {
    std::printf("%-8d %-8s %-14s %9.1f %9.1f %11.1f %9.1f %12.1f\n", count, screen, change,
                median(figures.save), median(figures.call), median(figures.turn), median(figures.painted),
                median(figures.beyondSave));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("TOLVIN_TEST_SANDBOX")) {
        std::fputs("run through tests/run-isolated.sh\n", stderr);
        return 2;
    }
    const int runs = argc >= 2 ? std::max(1, atoi(argv[1])) : 5;
    QList<int> counts;
    for (int argument = 2; argument < argc; ++argument)
        counts.append(atoi(argv[argument]));
    if (counts.isEmpty())
        counts = {10000, 100000};
    AppDelegate delegate;
    EnvironmentStore *store = delegate.environmentStore();
    Watch watch(store);
    delegate.applicationDidFinishLaunching();
    QWidget *window = delegate.popover();
    watch.setWindow(window);
    if (!delegate.popover()->isShown())
        delegate.togglePopover();
    auto *content = delegate.popover()->findChild<ContentView *>(QStringLiteral("contentView"));
    const auto list = [content] {
        return content->screenWidget()->findChild<EnvironmentsListView *>(QStringLiteral("environmentsList"));
    };
    const auto anyPaint = [] { return Shows([](QWidget *) { return true; }); };
    // A paint of the list's rows once the list holds what the predicate asks.
    const auto rowsOnceList = [list](std::function<bool(const EnvironmentsListView *)> holds) {
        return Shows([list, holds](QWidget *painted) {
            return within<LazyRowStack>(painted, "environmentRows") != nullptr && list() && holds(list());
        });
    };
    const QByteArray imported = BenchRecords::bundle(importedCount, 0);

    std::printf(
        "runs: %d (medians); ms; \"painted\": from the call to the first paint that shows the change; "
        "\"beyond save\": from the end of the store's operation (its saves done) to that paint\n",
        runs);
    std::printf("%-8s %-8s %-14s %9s %9s %11s %9s %12s\n", "envs", "screen", "change", "save", "call",
                "later turn", "painted", "beyond save");
    for (const int count : std::as_const(counts)) {
        const QByteArray base = BenchRecords::bundle(count, folderMembers);
        const auto reset = [&] {
            store->importJSON(base);
            watch.mark(anyPaint());
            settle(watch);
        };
        reset();
        // The first environment at the top level and the first member of the folder; the base bundle keeps
        // their ids on every reset. Run and Stop change the environment that the screen shows: on the folders
        // screen, the member, whose run shows in its folder's row.
        const QUuid firstTopLevelId = store->topLevelOrder().at(1).id;
        const QUuid firstMemberId = store->environments().first().id;
        QUuid runTarget = firstTopLevelId;
        const auto record = [store](const QUuid &id) { return *store->environment(id); };
        // The row that shows the environment paints it as the store has it now.
        const auto rowShowsRecord = [store, &runTarget] {
            return Shows([store, &runTarget](QWidget *painted) {
                const auto *row = within<EnvironmentRowView>(painted);
                const DevEnvironment *now = store->environment(runTarget);
                return row && now && row->environment().id == runTarget && row->environment() == *now;
            });
        };
        const auto folderShowsRun = [](bool running) {
            return [running] {
                return Shows([running](QWidget *painted) {
                    const auto *row = within<FolderRowView>(painted);
                    return row && row->state().hasRunningChild == running;
                });
            };
        };
        const auto detailLabelChanges = [window](const char *name) {
            return [window, name] {
                auto *label = window->findChild<QLabel *>(QLatin1String(name));
                return Shows([label = QPointer<QLabel>(label), before = label ? label->text() : QString(),
                              name](QWidget *painted) {
                    return label && within<QLabel>(painted, name) == label && label->text() != before;
                });
            };
        };
        const auto foldersEmpty = [] {
            return Shows(
                [](QWidget *painted) { return within<QWidget>(painted, "foldersEmptyState") != nullptr; });
        };
        const QList<Change> changes{
            {"rename",
             {},
             [&] {
                 DevEnvironment environment = record(firstTopLevelId);
                 environment.name += QStringLiteral("!");
                 store->update(environment);
             },
             [&] { store->save(); },
             rowShowsRecord,
             {},
             detailLabelChanges("detailName")},
            {"import 1,000",
             reset,
             [&] { store->importJSON(imported); },
             [&] {
                 store->save();
                 store->saveFolders();
             },
             [&] {
                 return rowsOnceList([](const EnvironmentsListView *view) {
                     return view->entries().size() == 2 * importedCount - 1;
                 });
             },
             foldersEmpty,
             {}},
            {"folder delete",
             reset,
             [&] { store->deleteFolder(store->folders().first()); },
             [&] {
                 store->save();
                 store->saveFolders();
             },
             [&] {
                 return rowsOnceList([](const EnvironmentsListView *view) {
                     return std::none_of(view->entries().cbegin(), view->entries().cend(),
                                         [](const auto &entry) {
                                             return entry.kind == EnvironmentsListView::Entry::Kind::Folder;
                                         });
                 });
             },
             foldersEmpty,
             {}},
            // Run and Stop write the registry of running processes, not the data files.
            {"run",
             [&] {
                 reset();
                 store->setStopped(runTarget);
                 watch.mark(anyPaint());
                 settle(watch);
             },
             [&] { store->setRunning(runTarget, 1); }, [&] { ProcessManager::savePID(1, runTarget); },
             rowShowsRecord, folderShowsRun(true), detailLabelChanges("detailStatus")},
            {"stop",
             [&] {
                 reset();
                 store->setRunning(runTarget, 1);
                 watch.mark(anyPaint());
                 settle(watch);
             },
             [&] { store->setStopped(runTarget); }, [&] { ProcessManager::removePID(runTarget); },
             rowShowsRecord, folderShowsRun(false), detailLabelChanges("detailStatus")},
        };
        struct Screen {
            const char *name;
            std::function<PopoverScreen()> screen;
            std::function<Shows()> Change::*shows;
        };
        const QList<Screen> screens{
            {"list", [] { return PopoverScreen::list(); }, &Change::onList},
            {"folders", [] { return PopoverScreen::foldersList(); }, &Change::onFolders},
            {"detail", [&] { return PopoverScreen::detail(record(firstTopLevelId)); }, &Change::onDetail},
        };
        for (const Screen &screen : screens) {
            reset();
            content->navigate(screen.screen(), false);
            watch.mark(anyPaint());
            settle(watch);
            runTarget =
                screen.screen().kind() == PopoverScreen::Kind::FoldersList ? firstMemberId : firstTopLevelId;
            for (const Change &change : changes) {
                if (!(change.*screen.shows))
                    continue;
                Figures figures;
                for (int run = 0; run < runs; ++run) {
                    if (change.prepare)
                        change.prepare();
                    watch.mark((change.*screen.shows)());
                    QElapsedTimer timer;
                    timer.start();
                    change.change();
                    figures.call.append(timer.nsecsElapsed() / 1e6);
                    figures.turn.append(settle(watch));
                    figures.painted.append(watch.paintedAt());
                    timer.start();
                    change.saves();
                    figures.save.append(timer.nsecsElapsed() / 1e6);
                    figures.beyondSave.append(watch.beyondStore());
                }
                printRow(count, screen.name, change.name, figures);
            }
        }

        // On the list: a search keystroke (typing "9", "99", "999", then clearing the field), a wheel step
        // half-way down the list, and going back to it from the detail screen.
        reset();
        content->navigate(PopoverScreen::list(), false);
        watch.mark(anyPaint());
        settle(watch);
        const auto measure = [&](Figures &figures, const Shows &shows, const std::function<void()> &action) {
            watch.mark(shows);
            QElapsedTimer timer;
            timer.start();
            action();
            figures.call.append(timer.nsecsElapsed() / 1e6);
            figures.turn.append(settle(watch));
            figures.painted.append(watch.paintedAt());
            figures.save.append(0);
            figures.beyondSave.append(watch.paintedAt());
        };
        const auto rowsPaint = [] {
            return Shows(
                [](QWidget *painted) { return within<LazyRowStack>(painted, "environmentRows") != nullptr; });
        };
        Figures typing, wheel, back;
        for (int run = 0; run < runs; ++run) {
            for (const char *text : {"9", "99", "999", ""}) {
                auto *field = list()->findChild<QLineEdit *>(QStringLiteral("searchField"));
                measure(typing, rowsPaint(), [field, text] { field->setText(QString::fromLatin1(text)); });
            }
            LazyRowStack *rows = list()->findChild<LazyRowStack *>(QStringLiteral("environmentRows"));
            rows->verticalScrollBar()->setValue(rows->verticalScrollBar()->maximum() / 2);
            settle(watch);
            measure(wheel, rowsPaint(), [rows] {
                const QPointF at = rows->viewport()->rect().center();
                QWheelEvent event(at, rows->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(rows->viewport(), &event);
            });
            content->navigate(PopoverScreen::detail(record(firstTopLevelId)), false);
            watch.mark(anyPaint());
            settle(watch);
            measure(back, rowsPaint(), [content] { content->navigate(PopoverScreen::list(), false); });
        }
        printRow(count, "list", "search key", typing);
        printRow(count, "list", "wheel step", wheel);
        printRow(count, "list", "back to list", back);
        reset();
    }
    return 0;
}
