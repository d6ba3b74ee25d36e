// The environments list with 500 environments in 50 folders, half of them expanded: the time to build
// and lay it out up to its first paint, and the cost of one store change (a rename) up to the next
// paint, for a row in view and for one out of view. Run through tests/run-isolated.sh (the store writes
// to $HOME).
#include "App/AppDelegate.h"
#include "App/Popover.h"
#include "Services/EnvironmentStore.h"
#include "Views/ContentView.h"
#include "Views/EnvironmentsListView.h"
#include "Views/Helpers/Colors.h"
#include "Views/LazyRowStack.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int folderCount = 50;
constexpr int perFolder = 10;
constexpr int runs = 15;

QByteArray bundle() {
    QJsonArray environments;
    QJsonArray folders;
    QJsonArray order;
    for (int f = 0; f < folderCount; ++f) {
        const EnvironmentFolder folder{QUuid::createUuid(), QStringLiteral("Client %1").arg(f)};
        folders.append(folder.toJson());
        order.append(TopLevelItem{TopLevelItem::Kind::Folder, folder.id}.toJson());
        for (int e = 0; e < perFolder; ++e) {
            DevEnvironment environment;
            environment.name = QStringLiteral("service %1-%2").arg(f).arg(e);
            environment.command = QStringLiteral("npm run dev -- --port %1").arg(3000 + f * perFolder + e);
            environment.workingDirectory =
                QStringLiteral("/home/dev/projects/client-%1/service-%2").arg(f).arg(e);
            environment.ide = IDEType::VSCode;
            environment.folderId = folder.id;
            environments.append(environment.toJson());
        }
    }
    return QJsonDocument(QJsonObject{{"environments", environments},
                                     {"folders", folders},
                                     {"topLevelOrder", order},
                                     {"version", 1}})
        .toJson();
}

struct Figures {
    double best = 1e12;
    double total = 0;
    int count = 0;
    void add(double ms) {
        best = std::min(best, ms);
        total += ms;
        ++count;
    }
    double mean() const { return count ? total / count : 0; }
};

void paint(QWidget &window, QImage &target) {
    QPainter painter(&target);
    window.render(&painter);
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("TOLVIN_TEST_SANDBOX")) {
        std::fputs("run through tests/run-isolated.sh\n", stderr);
        return 2;
    }
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    EnvironmentStore *store = delegate.environmentStore();
    if (!store->importJSON(bundle()))
        return 1;
    auto *root = delegate.popover()->findChild<ContentView *>(QStringLiteral("contentView"));
    for (int f = 0; f < folderCount; f += 2)
        root->toggleExpand(store->folders().at(f).id);
    // The lists measured below are the only ones: the popover shows another screen.
    root->navigate(PopoverScreen::settings(), true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();

    // First paint: a new list in a 340 x 720 window, built, laid out and drawn once.
    Figures firstPaint;
    int built = 0;
    qsizetype entries = 0;
    QImage image(340, 720, QImage::Format_ARGB32_Premultiplied);
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        QWidget window;
        window.setAttribute(Qt::WA_DontShowOnScreen);
        Colors::applyDarkPalette(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *list = new EnvironmentsListView(root);
        layout->addWidget(list);
        window.resize(340, 720);
        window.show();
        paint(window, image);
        firstPaint.add(timer.nsecsElapsed() / 1e6);
        built = int(list->rows()->builtWidgets().size());
        entries = list->entries().size();
    }

    // One rename up to the next paint.
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    Colors::applyDarkPalette(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // Made before the list's own connection, so it runs first: the moment the store publishes.
    QElapsedTimer sinceSignal;
    QObject::connect(store, &EnvironmentStore::environmentsChanged, &window, [&] { sinceSignal.start(); });
    auto *list = new EnvironmentsListView(root);
    // Made after the list's own: what the list took for each publication of the change.
    Figures listHandling;
    QObject::connect(store, &EnvironmentStore::environmentsChanged, &window,
                     [&] { listHandling.add(sinceSignal.nsecsElapsed() / 1e6); });
    layout->addWidget(list);
    window.resize(340, 720);
    window.show();
    paint(window, image);
    Figures renameInView;
    Figures renameInViewList;
    Figures renameOutOfView;
    Figures paintAlone;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        paint(window, image);
        paintAlone.add(timer.nsecsElapsed() / 1e6);
        for (const bool inView : {true, false}) {
            DevEnvironment environment =
                store->environments().at(inView ? 1 : store->environments().size() - 1);
            environment.name += QStringLiteral("!");
            QElapsedTimer timer;
            timer.start();
            store->update(environment);
            paint(window, image);
            const double ms = timer.nsecsElapsed() / 1e6;
            (inView ? renameInView : renameOutOfView).add(ms);
            if (inView)
                renameInViewList.add(sinceSignal.nsecsElapsed() / 1e6);
        }
    }

    std::printf("list of %d environments in %d folders, %d expanded: %lld entries, %d row widgets built\n",
                folderCount * perFolder, folderCount, folderCount / 2, static_cast<long long>(entries),
                built);
    std::printf("%-44s %10s %10s\n", "", "best ms", "mean ms");
    std::printf("%-44s %10.2f %10.2f\n", "build, lay out and first paint", firstPaint.best,
                firstPaint.mean());
    std::printf("%-44s %10.2f %10.2f\n", "rename in view: store change to painted", renameInView.best,
                renameInView.mean());
    std::printf("%-44s %10.2f %10.2f\n", "  of which after the store published", renameInViewList.best,
                renameInViewList.mean());
    std::printf("%-44s %10.2f %10.2f\n", "rename out of view: store change to painted", renameOutOfView.best,
                renameOutOfView.mean());
    std::printf("%-44s %10.2f %10.2f\n", "a paint without any change", paintAlone.best, paintAlone.mean());
    std::printf("%-44s %10.2f %10.2f\n", "the list's rebuild for one publication", listHandling.best,
                listHandling.mean());
    std::printf("(a rename publishes the environments 3 times, then the store writes its file)\n");
    return 0;
}
