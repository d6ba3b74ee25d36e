/*
 * Tests for ContentView: its navigation between popover screens, the spring slide driven by a
 * controlled animation clock, how screens compare and hash, the heights it asks the popover to
 * take, its answers to posted notifications, and the cross-fade when the selected tab changes.
 * Each test gets a freshly started AppFixture from init and drops it in cleanup, so no store
 * contents, screen or expansion state carry over between tests or data rows. Slides are advanced
 * only with AnimationClock steps, so offsets are exact at each step. Height requests reach the
 * popover only after one or more event-loop turns.
 */
#include "AnimationClock.h"
#include "AppFixture.h"
#include "CrossFade.h"
#include "ScreenImage.h"
#include "TestRecords.h"
#include "TestSandbox.h"

#include "App/AppDelegate.h"
#include "App/Popover.h"
#include "Extensions/CreateFromFolderPayload.h"
#include "Extensions/NotificationCenter.h"
#include "Services/EnvironmentStore.h"
#include "Services/PortScanner.h"
#include "Views/BackgroundModifier.h"
#include "Views/ContentView.h"
#include "Views/Helpers/Fade.h"
#include "Views/Helpers/TabPickerView.h"
#include "Views/ListContentView.h"
#include "Views/MainPopoverSizing.h"

#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>

#include <algorithm>
#include <memory>

// Registering PopoverScreen and AppTab as metatypes lets them be data-table columns through
// QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(PopoverScreen)
Q_DECLARE_METATYPE(AppTab)

namespace {

using TestRecords::environment;

// Builds a port record for the data rows: processName is always "node" and only command varies, so
// two records can share port, pid and fd yet differ in command and user.
PortInfo port(qint64 number, qint32 pid, const QString &fd, const QString &command = QStringLiteral("node")) {
    PortInfo info;
    info.port = number;
    info.pid = pid;
    info.fd = fd;
    info.processName = QStringLiteral("node");
    info.command = command;
    return info;
}

} // namespace

class TestContentView : public QObject {
    Q_OBJECT

private:
    // Owned per test: recreated in init and destroyed in cleanup, taking the content view with it.
    std::unique_ptr<AppFixture> m_app;
    // Borrowed from the fixture and valid only between init and cleanup.
    ContentView *m_content = nullptr;

    EnvironmentStore *store() const { return m_app->store(); }
    // The size the popover actually took, which can lag currentScreenHeight() by event-loop turns;
    // compare it only after processEvents.
    qreal popoverHeight() const { return m_app->popover()->contentSize().height(); }

private Q_SLOTS:
    // Runs before every test function and every data row; start() must come before content(), and
    // QVERIFY fails the test at once if no content view exists.
    void init() {
        m_app = std::make_unique<AppFixture>();
        m_app->start();
        m_content = m_app->content();
        QVERIFY(m_content);
    }

    // The pointer is cleared before the fixture is reset, so it never outlives the view it points
    // to.
    void cleanup() {
        m_content = nullptr;
        m_app.reset();
    }

    // Rows set out what identity means: a detail matches on environment id, not name, status or
    // pid; a port detail on port, pid and fd, not user or command; a prefilled form on working
    // directory, not name; a create-in-folder form on folder id, not directory; a folder form on
    // folder id. Screens of different kinds never match.
    void screenIdentity_data() {
        QTest::addColumn<PopoverScreen>("first");
        QTest::addColumn<PopoverScreen>("second");
        QTest::addColumn<bool>("equal");
        DevEnvironment api = environment(QStringLiteral("api"));
        // A copy keeps api's id while name, status and pid change, so only identity by id can make
        // the rows below equal.
        DevEnvironment renamed = api;
        renamed.name = QStringLiteral("api v2");
        renamed.status = RunStatus::Running;
        renamed.pid = 42;
        const DevEnvironment web = environment(QStringLiteral("web"));
        EnvironmentFolder folder;
        folder.name = QStringLiteral("Clients");
        // The copy keeps folder's id and changes only its name.
        EnvironmentFolder renamedFolder = folder;
        renamedFolder.name = QStringLiteral("Customers");
        // Same port, pid and fd as the records it is compared with, but another command and user,
        // which identity must ignore.
        PortInfo other = port(3000, 10, QStringLiteral("22u"), QStringLiteral("node server.js --watch"));
        other.user = QStringLiteral("someone");

        QTest::newRow("detail, same id, other name")
            << PopoverScreen::detail(api) << PopoverScreen::detail(renamed) << true;
        QTest::newRow("detail, other id")
            << PopoverScreen::detail(api) << PopoverScreen::detail(web) << false;
        QTest::newRow("port detail, same port pid fd")
            << PopoverScreen::portDetail(port(3000, 10, "22u")) << PopoverScreen::portDetail(other) << true;
        QTest::newRow("port detail, other fd") << PopoverScreen::portDetail(port(3000, 10, "22u"))
                                               << PopoverScreen::portDetail(port(3000, 10, "23u")) << false;
        QTest::newRow("edit form, renamed") << PopoverScreen::form(FormMode::edit(api))
                                            << PopoverScreen::form(FormMode::edit(renamed)) << true;
        QTest::newRow("prefilled form, same folder, other name")
            << PopoverScreen::form(FormMode::createPrefilled("a", "/srv/a"))
            << PopoverScreen::form(FormMode::createPrefilled("b", "/srv/a")) << true;
        QTest::newRow("prefilled form, other folder")
            << PopoverScreen::form(FormMode::createPrefilled("a", "/srv/a"))
            << PopoverScreen::form(FormMode::createPrefilled("a", "/srv/b")) << false;
        QTest::newRow("create in folder, other directory")
            << PopoverScreen::form(FormMode::createInFolder(folder.id, "/srv/a"))
            << PopoverScreen::form(FormMode::createInFolder(folder.id, "/srv/b")) << true;
        QTest::newRow("create vs create")
            << PopoverScreen::form(FormMode::create()) << PopoverScreen::form(FormMode::create()) << true;
        QTest::newRow("folder form, renamed")
            << PopoverScreen::folderForm(FolderFormMode::edit(folder))
            << PopoverScreen::folderForm(FolderFormMode::edit(renamedFolder)) << true;
        QTest::newRow("folder form, create vs edit")
            << PopoverScreen::folderForm(FolderFormMode::create())
            << PopoverScreen::folderForm(FolderFormMode::edit(folder)) << false;
        QTest::newRow("settings") << PopoverScreen::settings() << PopoverScreen::settings() << true;
        QTest::newRow("list vs folders list")
            << PopoverScreen::list() << PopoverScreen::foldersList() << false;
        // An environment whose id is spelled like a form mode's id is still another case.
        QTest::newRow("detail vs edit form")
            << PopoverScreen::detail(api) << PopoverScreen::form(FormMode::edit(api)) << false;
    }

    // When two screens are equal their hashes must be too, or screens used as QHash or QSet keys
    // would be found under one and missed under the other.
    void screenIdentity() {
        QFETCH(PopoverScreen, first);
        QFETCH(PopoverScreen, second);
        QFETCH(bool, equal);
        QCOMPARE(first == second, equal);
        if (equal)
            QCOMPARE(qHash(first), qHash(second));
    }

    // A form's id tells its screens apart: every mode has its own, and the same mode made again has the
    // same one.
    void formModeIdsTellModesApart() {
        const DevEnvironment api = environment(QStringLiteral("api"));
        const DevEnvironment web = environment(QStringLiteral("web"));
        EnvironmentFolder tools;
        EnvironmentFolder other;
        // Building the list twice gives two checks: the set size equal to the list size means no
        // two of the ten modes share an id, and a second build equal to the first means the ids
        // are stable across new objects. The two prefilled modes differ only in directory,
        // matching the identity rows above.
        const auto ids = [&] {
            return QStringList{FormMode::create().id(),
                               FormMode::createPrefilled("x", "/srv/x").id(),
                               FormMode::createPrefilled("x", "/srv/y").id(),
                               FormMode::createInFolder(tools.id, "").id(),
                               FormMode::createInFolder(other.id, "").id(),
                               FormMode::edit(api).id(),
                               FormMode::edit(web).id(),
                               FolderFormMode::create().id(),
                               FolderFormMode::edit(tools).id(),
                               FolderFormMode::edit(other).id()};
        };
        const QStringList first = ids();
        QCOMPARE(QSet<QString>(first.cbegin(), first.cend()).size(), first.size());
        QCOMPARE(ids(), first);
    }

    // Columns: the screen navigated to, whether it slides in from the left, the screen that back
    // should return to and the offset that slide starts at. Only settings comes from the left; an
    // edit form goes back to its environment's detail, folder forms to the folders list, every
    // other screen to the list.
    void navigationAndBack_data() {
        QTest::addColumn<PopoverScreen>("target");
        QTest::addColumn<bool>("fromLeft");
        QTest::addColumn<PopoverScreen>("backTarget");
        QTest::addColumn<qreal>("backOffset");
        const DevEnvironment api = environment(QStringLiteral("api"));
        EnvironmentFolder folder;
        QTest::newRow("settings") << PopoverScreen::settings() << true << PopoverScreen::list() << 400.0;
        QTest::newRow("folders list")
            << PopoverScreen::foldersList() << false << PopoverScreen::list() << -400.0;
        QTest::newRow("detail") << PopoverScreen::detail(api) << false << PopoverScreen::list() << -400.0;
        QTest::newRow("port detail") << PopoverScreen::portDetail(port(8080, 7, "3u")) << false
                                     << PopoverScreen::list() << -400.0;
        QTest::newRow("new environment")
            << PopoverScreen::form(FormMode::create()) << false << PopoverScreen::list() << -400.0;
        QTest::newRow("prefilled form") << PopoverScreen::form(FormMode::createPrefilled("a", "/a")) << false
                                        << PopoverScreen::list() << -400.0;
        QTest::newRow("form in a folder") << PopoverScreen::form(FormMode::createInFolder(folder.id, ""))
                                          << false << PopoverScreen::list() << -400.0;
        QTest::newRow("edit form") << PopoverScreen::form(FormMode::edit(api)) << false
                                   << PopoverScreen::detail(api) << -400.0;
        QTest::newRow("folder form, edit") << PopoverScreen::folderForm(FolderFormMode::edit(folder)) << false
                                           << PopoverScreen::foldersList() << -400.0;
        QTest::newRow("folder form, create") << PopoverScreen::folderForm(FolderFormMode::create()) << false
                                             << PopoverScreen::foldersList() << -400.0;
    }

    // Trace for settings: navigate starts at -400 with the widget at x -400, reaching 0 after
    // slideDuration; back then starts at +400, the opposite side, while navigatesFromLeft() still
    // reports the forward direction. For the right-hand screens the signs swap: +400 in, -400
    // back.
    void navigationAndBack() {
        QFETCH(PopoverScreen, target);
        QFETCH(bool, fromLeft);
        QFETCH(PopoverScreen, backTarget);
        QFETCH(qreal, backOffset);
        AnimationClock clock;
        m_content->navigate(target, fromLeft);
        QCOMPARE(m_content->screen(), target);
        QCOMPARE(m_content->slideOffset(), fromLeft ? -400.0 : 400.0);
        QCOMPARE(m_content->screenWidget()->x(), fromLeft ? -400 : 400);
        clock.step(ContentView::slideDuration);
        QCOMPARE(m_content->slideOffset(), 0.0);
        QCOMPARE(m_content->screenWidget()->x(), 0);

        m_content->navigateBack();
        QCOMPARE(m_content->screen(), backTarget);
        QCOMPARE(m_content->slideOffset(), backOffset);
        QCOMPARE(m_content->navigatesFromLeft(), fromLeft);
        clock.step(ContentView::slideDuration);
        QCOMPARE(m_content->slideOffset(), 0.0);
    }

    // Samples the offset every 10 ms for 100 ms past slideDuration to check the shape of the
    // slide, not only its end points.
    void slideSettlesLikeASpring() {
        AnimationClock clock;
        m_content->navigate(PopoverScreen::foldersList(), false);
        // The first sample is taken before any step, so the sample at index i belongs to i * 10
        // ms, which is why index slideDuration / 10 is the end of the slide.
        QList<qreal> offsets{m_content->slideOffset()}; // one every 10 ms
        for (int at = 10; at <= ContentView::slideDuration + 100; at += 10) {
            clock.step(10);
            offsets.append(m_content->slideOffset());
        }
        QCOMPARE(offsets.first(), 400.0);
        QCOMPARE(offsets.at(ContentView::slideDuration / 10), 0.0);
        QCOMPARE(offsets.last(), 0.0);
        // Damping 0.85 overshoots a little past the resting place once, then settles: down all the way to
        // the lowest point, up from there.
        const qsizetype lowestAt = std::min_element(offsets.cbegin(), offsets.cend()) - offsets.cbegin();
        const qreal lowest = offsets.at(lowestAt);
        QVERIFY2(lowest < -0.5 && lowest > -10, qPrintable(QString::number(lowest)));
        for (qsizetype index = 1; index < offsets.size(); ++index) {
            const bool onTheWay = index <= lowestAt ? offsets.at(index) < offsets.at(index - 1)
                                                    : offsets.at(index) >= offsets.at(index - 1);
            QVERIFY2(onTheWay,
                     qPrintable(QStringLiteral("%1 at %2 ms").arg(offsets.at(index)).arg(index * 10)));
        }
        // Within the response time most of the distance is covered.
        QVERIFY2(offsets.at(50) < 100, qPrintable(QString::number(offsets.at(50))));
    }

    // A navigation mid-slide restarts the spring from its full distance instead of continuing the
    // old curve. Back then starts at -400, and after the same 120 ms sits at exactly the mirror of
    // the first slide's offset, showing that each slide runs the same curve from time zero;
    // slideDuration - 120 further ms brings it to rest.
    void aNavigationDuringASlideStartsItAgain() {
        AnimationClock clock;
        m_content->navigate(PopoverScreen::foldersList(), false);
        clock.step(120);
        const qreal firstAfter120 = m_content->slideOffset();
        QVERIFY(firstAfter120 < 300 && firstAfter120 > 0);
        m_content->navigate(PopoverScreen::folderForm(FolderFormMode::create()), false);
        QCOMPARE(m_content->slideOffset(), 400.0);
        m_content->navigateBack();
        QCOMPARE(m_content->slideOffset(), -400.0);
        clock.step(120);
        QCOMPARE(m_content->slideOffset(), -firstAfter120);
        clock.step(ContentView::slideDuration - 120);
        QCOMPARE(m_content->slideOffset(), 0.0);
    }

    // Heights span the smallest popover, the settings screen and a tall one, so the margins are
    // checked to be fixed rather than scaled.
    void backdropReachesPastTheContent_data() {
        QTest::addColumn<int>("height");
        QTest::newRow("smallest") << 200;
        QTest::newRow("settings") << 400;
        QTest::newRow("largest") << 1000;
    }

    // The backdrop reaches 80 past every edge: 340 wide gives x -80 and width 500, and height h
    // gives 160 more. Its middle pixel has no colour bits set and alpha 204, which is 80 % of 255,
    // so it is black at 80 %.
    void backdropReachesPastTheContent() {
        QFETCH(int, height);
        const QRectF bounds(0, 0, 340, height);
        QCOMPARE(BackgroundModifier::backdropRect(bounds), QRectF(-80, -80, 500, height + 160));
        // Drawn over a transparent window it is black at 80 %.
        QImage image(340, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        BackgroundModifier::paint(painter, bounds, 0);
        painter.end();
        const QColor middle = image.pixelColor(170, height / 2);
        QCOMPARE(middle.rgb() & 0xffffff, 0u);
        QCOMPARE(middle.alpha(), 204);
    }

    // Back from an edit form leads to the detail, which is equal to detail(api) by id although api
    // still holds the old name; the label showing the renamed value shows the detail reads the
    // stored record, not the screen's copy.
    void backFromAnEditFormShowsTheStoredRecord() {
        DevEnvironment api = environment(QStringLiteral("api"));
        store()->add(api);
        m_content->navigate(PopoverScreen::form(FormMode::edit(api)), false);
        DevEnvironment saved = api;
        saved.name = QStringLiteral("api renamed");
        store()->update(saved);
        m_content->navigateBack();
        QCOMPARE(m_content->screen(), PopoverScreen::detail(api));
        QCOMPARE(m_content->screenWidget()->objectName(), QStringLiteral("environmentDetail"));
        const auto labels = m_content->screenWidget()->findChildren<QLabel *>(QStringLiteral("detailName"));
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first()->text(), QStringLiteral("api renamed"));
    }

    // Deleting the shown environment keeps the detail as the current screen value but swaps its
    // widget for the list, and the height stays at the detail's fixed 520 so the popover does not
    // jump; back then leads to the list as usual.
    void detailOfARemovedEnvironmentShowsTheList() {
        DevEnvironment api = environment(QStringLiteral("api"));
        store()->add(api);
        m_content->navigate(PopoverScreen::detail(api), false);
        QCoreApplication::processEvents();
        QCOMPARE(popoverHeight(), 520.0);
        QCOMPARE(m_content->screenWidget()->objectName(), QStringLiteral("environmentDetail"));
        store()->deleteEnvironment(api);
        QCOMPARE(m_content->screen(), PopoverScreen::detail(api));
        QCOMPARE(m_content->screenWidget()->objectName(), QStringLiteral("listContent"));
        QCoreApplication::processEvents();
        QCOMPARE(m_content->currentScreenHeight(), 520);
        QCOMPARE(popoverHeight(), 520.0);
        m_content->navigateBack();
        QCOMPARE(m_content->screen(), PopoverScreen::list());
    }

    // Navigating to the screen already shown keeps the same widget and only restarts the slide at
    // -400. The popover is first set to 300 by hand; still being 300 after the event loop shows no
    // new height was requested.
    void navigatingToTheShownScreenRestartsOnlyTheSlide() {
        AnimationClock clock;
        m_content->navigate(PopoverScreen::settings(), true);
        clock.step(ContentView::slideDuration);
        QCOMPARE(m_content->slideOffset(), 0.0);
        QCoreApplication::processEvents();
        QWidget *settings = m_content->screenWidget();
        m_app->popover()->setContentSize(QSizeF(340, 300));
        NotificationCenter::defaultCenter()->post(NotificationName::openSettingsRequest);
        QCOMPARE(m_content->screenWidget(), settings);
        QCOMPARE(m_content->slideOffset(), -400.0);
        QCoreApplication::processEvents();
        QCOMPARE(popoverHeight(), 300.0);
    }

    // The request opens settings from the left even from a screen that slides in from the right,
    // and the popover takes the settings height of 400.
    void openSettingsRequestShowsSettingsFromTheLeft() {
        m_content->navigate(PopoverScreen::foldersList(), false);
        NotificationCenter::defaultCenter()->post(NotificationName::openSettingsRequest);
        QCOMPARE(m_content->screen(), PopoverScreen::settings());
        QVERIFY(m_content->navigatesFromLeft());
        QCOMPARE(m_content->slideOffset(), -400.0);
        QCoreApplication::processEvents();
        QCOMPARE(popoverHeight(), 400.0);
    }

    // The popover opens on the list at rest, also when it closed in the middle of a slide.
    void openListRequestShowsTheListAtRest() {
        AnimationClock clock;
        m_content->navigate(PopoverScreen::foldersList(), false);
        clock.step(ContentView::slideDuration / 4);
        QVERIFY(m_content->slideOffset() > 0);
        NotificationCenter::defaultCenter()->post(NotificationName::openListRequest);
        QCOMPARE(m_content->screen(), PopoverScreen::list());
        QCOMPARE(m_content->slideOffset(), 0.0);
        QCOMPARE(m_content->screenWidget()->geometry(), m_content->rect());
        clock.step(ContentView::slideDuration);
        QCOMPARE(m_content->slideOffset(), 0.0);
    }

    // A trailing slash is dropped from the working directory, and the name is the folder's last
    // path component, spaces kept.
    void folderDropOpensThePrefilledForm_data() {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("workingDirectory");
        QTest::newRow("folder url with slash") << QUrl::fromLocalFile("/home/dev/My Project/") << "My Project"
                                               << "/home/dev/My Project";
        QTest::newRow("folder url") << QUrl::fromLocalFile("/srv/api") << "api"
                                    << "/srv/api";
    }

    // Only a CreateFromFolderPayload in the variant opens the form; it slides in from the right
    // (+400) as a prefilled create form, and the popover takes the form's fixed 460.
    void folderDropOpensThePrefilledForm() {
        QFETCH(QUrl, url);
        QFETCH(QString, name);
        QFETCH(QString, workingDirectory);
        NotificationCenter::defaultCenter()->post(NotificationName::createEnvironmentFromFolder,
                                                  QVariant::fromValue(CreateFromFolderPayload{url}));
        QCOMPARE(m_content->screen().kind(), PopoverScreen::Kind::Form);
        const FormMode &mode = m_content->screen().formMode();
        QCOMPARE(mode.kind(), FormMode::Kind::CreatePrefilled);
        QCOMPARE(mode.name(), name);
        QCOMPARE(mode.workingDirectory(), workingDirectory);
        QCOMPARE(m_content->slideOffset(), 400.0);
        QCoreApplication::processEvents();
        QCOMPARE(popoverHeight(), 460.0);
    }

    // Each row posts a value that is not a CreateFromFolderPayload: nothing, a plain path string
    // and a bare file URL.
    void folderDropWithoutPayloadIsIgnored_data() {
        QTest::addColumn<QVariant>("object");
        QTest::newRow("none") << QVariant();
        QTest::newRow("a path as text") << QVariant(QStringLiteral("/srv/api"));
        QTest::newRow("a url") << QVariant(QUrl::fromLocalFile("/srv/api"));
    }

    // Each ignored drop must leave the list shown and at rest.
    void folderDropWithoutPayloadIsIgnored() {
        QFETCH(QVariant, object);
        NotificationCenter::defaultCenter()->post(NotificationName::createEnvironmentFromFolder, object);
        QCOMPARE(m_content->screen(), PopoverScreen::list());
        QCOMPARE(m_content->slideOffset(), 0.0);
    }

    // A name ContentView does not handle must leave the screen unchanged.
    void otherNotificationsAreIgnored() {
        NotificationCenter::defaultCenter()->post(QStringLiteral("somethingElse"));
        QCOMPARE(m_content->screen(), PopoverScreen::list());
    }

    // Empty, the popover is 273. One environment asks for 140, which the popover raises to its
    // floor of 200. Five environments give 377, which is 5 * 49 + 122 + 10, the same row sum as
    // the folder test below.
    void heightFollowsTheEnvironmentsList() {
        QCOMPARE(popoverHeight(), 273.0);
        store()->add(environment(QStringLiteral("one")));
        QCOMPARE(m_content->currentScreenHeight(), 140);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents(); // the popover takes the height a turn after the root view
        QCOMPARE(popoverHeight(), 200.0);
        for (const QString &name :
             {QStringLiteral("two"), QStringLiteral("three"), QStringLiteral("four"), QStringLiteral("five")})
            store()->add(environment(name));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents(); // the popover takes the height a turn after the root view
        QCOMPARE(popoverHeight(), 377.0);
        // Renaming changes no count and asks for nothing.
        DevEnvironment first = store()->environments().first();
        first.name = QStringLiteral("renamed");
        // Set by hand so that any new height request would show; 250 remaining after an update
        // that changes no count proves none was made.
        m_app->popover()->setContentSize(QSizeF(340, 250));
        store()->update(first);
        QCoreApplication::processEvents();
        QCOMPARE(popoverHeight(), 250.0);
    }

    // Heights add 49 per visible row to 122 + 10: collapsed, the one folder row gives 181;
    // expanded, the folder and its five children give 6 * 49 + 132 = 426.
    void expandingAFolderCountsItsChildren() {
        EnvironmentFolder folder;
        folder.name = QStringLiteral("Clients");
        store()->addFolder(folder);
        for (int index = 0; index < 5; ++index)
            store()->add(environment(QStringLiteral("env %1").arg(index), folder.id));
        QCOMPARE(store()->topLevelOrder().size(), 1);
        QCOMPARE(m_content->currentScreenHeight(), 181);
        m_content->toggleExpand(folder.id);
        QCOMPARE(m_content->currentScreenHeight(), 426);
        QCoreApplication::processEvents();
        QCOMPARE(popoverHeight(), 426.0);
        // Pre-sizing for one more top-level environment.
        QCOMPARE(m_content->currentEnvListHeight(1, 1), 7 * 49 + 122 + 10);
        // The id of a deleted folder stays without effect.
        store()->deleteFolder(folder);
        QVERIFY(m_content->expandedFolderIds().contains(folder.id));
        QCOMPARE(m_content->currentScreenHeight(), 5 * 49 + 122 + 10);
        m_content->toggleExpand(folder.id);
        QVERIFY(!m_content->expandedFolderIds().contains(folder.id));
    }

    // Screen heights that do not depend on the environments list, with the empty folders list at
    // 237.
    void fixedHeightsWhateverTheLists_data() {
        QTest::addColumn<PopoverScreen>("screen");
        QTest::addColumn<int>("height");
        const DevEnvironment api = environment(QStringLiteral("api"));
        QTest::newRow("detail") << PopoverScreen::detail(api) << 520;
        QTest::newRow("form") << PopoverScreen::form(FormMode::create()) << 460;
        QTest::newRow("folder form") << PopoverScreen::folderForm(FolderFormMode::create()) << 460;
        QTest::newRow("port detail") << PopoverScreen::portDetail(port(5432, 9, "5u")) << 440;
        QTest::newRow("settings") << PopoverScreen::settings() << 400;
        QTest::newRow("folders list, empty") << PopoverScreen::foldersList() << 237;
    }

    // Fourteen environments make the list far taller, and each screen must keep its own height;
    // the popover takes the larger of that height and its floor of 200, which here is the height
    // itself.
    void fixedHeightsWhateverTheLists() {
        QFETCH(PopoverScreen, screen);
        QFETCH(int, height);
        for (int index = 0; index < 14; ++index)
            store()->add(environment(QStringLiteral("env %1").arg(index)));
        m_content->navigate(screen, false);
        QCOMPARE(m_content->currentScreenHeight(), height);
        QCoreApplication::processEvents();
        QCOMPARE(popoverHeight(), qreal(qMax(height, 200)));
    }

    // The empty folders list asks for 237, and three folders make it 202, so this screen's height
    // follows its folders and not only a fixed value.
    void foldersListHeightFollowsItsFolders() {
        m_content->navigate(PopoverScreen::foldersList(), false);
        QCoreApplication::processEvents();
        QCOMPARE(popoverHeight(), 237.0);
        for (int index = 0; index < 3; ++index) {
            EnvironmentFolder folder;
            folder.name = QStringLiteral("folder %1").arg(index);
            store()->addFolder(folder);
        }
        QCoreApplication::processEvents();
        QCoreApplication::processEvents(); // the popover takes the height a turn after the root view
        QCOMPARE(popoverHeight(), 202.0);
    }

    void switchingTabsCrossFadesOverTheBackdrop_data() {
        QTest::addColumn<AppTab>("from");
        QTest::addColumn<AppTab>("to");
        QTest::newRow("ports to environments") << AppTab::Ports << AppTab::Environments;
        QTest::newRow("environments to ports") << AppTab::Environments << AppTab::Ports;
    }

    // The old tab fades out while the new one fades in, with rows that have fades of their own: every
    // frame draws without two painters on one device, and the contents cross-fade over the backdrop, no
    // pixel of the content lighter at any step than it is at rest on one tab or the other.
    void switchingTabsCrossFadesOverTheBackdrop() {
        QFETCH(AppTab, from);
        QFETCH(AppTab, to);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        PortScanner *scanner = m_app->delegate()->portScanner();
        scanner->setHideSystemProcesses(false);
        for (const char *name : {"api", "web", "docs", "lab"})
            m_app->addEnvironment(QLatin1String(name));
        QSignalSpy scanned(scanner, &PortScanner::portsChanged);
        scanner->scan();
        QVERIFY(scanned.wait(15000));
        QVERIFY(!scanner->filteredPorts().isEmpty());
        m_content->setSelectedTab(from);
        AnimationClock clock;
        // One long step lets any slide or fade from startup finish before the before image is
        // grabbed.
        clock.step(1000);
        QWidget *popover = m_app->popover();
        const auto *list = qobject_cast<ListContentView *>(m_content->screenWidget());
        QVERIFY(list);
        // The tab content rectangle is mapped into popover coordinates because every frame is a
        // grab of the whole popover.
        const QRect content(list->tabContent()->mapTo(popover, QPoint()), list->tabContent()->size());
        const QImage before = popover->grab().toImage();
        // Any QPainter warning while frames are drawn fails the test, which catches two painters
        // working on one device.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QPainter")));
        m_content->setSelectedTab(to);
        QList<QImage> frames;
        // One grab per 16 ms over twice the fade duration, taken before each step, so frame i
        // belongs to i * 16 ms.
        for (int at = 0; at <= 2 * Fade::defaultDuration; at += 16) {
            frames.append(popover->grab().toImage());
            clock.step(16);
        }
        const QImage after = popover->grab().toImage();
        // Every third frame is saved for inspection; the file names carry the data tag and the
        // frame's time.
        for (qsizetype index = 0; index < frames.size(); index += 3) {
            ScreenImage::save(
                frames.at(index),
                QStringLiteral("tab-switch-%1-%2ms").arg(QTest::currentDataTag()).arg(index * 16));
        }
        QVERIFY(content.height() > 100);
        // Frame defaultDuration / 2 / 16 is the one nearest the middle of the fade, where both
        // tabs must be visible at once.
        QVERIFY(CrossFade::showsBoth(before, after, frames.at(Fade::defaultDuration / 2 / 16), content));
        const QString lighter = CrossFade::lighterThanAtRest(before, after, frames, content);
        // An empty string means no frame had a content pixel lighter than at rest; otherwise it
        // describes where one did.
        QVERIFY2(lighter.isEmpty(), qPrintable(lighter + QStringLiteral(", a frame every 16 ms")));
    }

    // Before any scan the ports tab gives the popover 313; after a scan that finds the local
    // server, the height is the larger of 200 and the sizing for that many ports.
    void portsTabFollowsTheFilteredPorts() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        m_app->delegate()->portScanner()->setHideSystemProcesses(false);
        auto *tabs = m_content->screenWidget()->findChild<TabPickerView *>(QStringLiteral("tabPicker"));
        QVERIFY(tabs);
        QTest::mouseClick(tabs->findChild<QWidget *>(QStringLiteral("portsTab")), Qt::LeftButton);
        QCOMPARE(m_content->selectedTab(), AppTab::Ports);
        QCoreApplication::processEvents();
        QCOMPARE(popoverHeight(), 313.0);

        QSignalSpy scanned(m_app->delegate()->portScanner(), &PortScanner::portsChanged);
        m_app->delegate()->portScanner()->scan();
        QVERIFY(scanned.wait(15000));
        const int ports = int(m_app->delegate()->portScanner()->filteredPorts().size());
        QVERIFY(ports >= 1);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents(); // the popover takes the height a turn after the root view
        QCOMPARE(popoverHeight(), qreal(qMax(200, MainPopoverSizing::portsTabHeight(ports))));

        // Back on the environments tab, with no environment.
        QTest::mouseClick(m_content->screenWidget()->findChild<QWidget *>(QStringLiteral("environmentsTab")),
                          Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(popoverHeight(), 273.0);
    }
};

TOLVIN_TEST_MAIN(TestContentView)
#include "tst_ContentView.moc"
