#include "AnimationClock.h"
#include "AppFixture.h"
#include "FakeTunnelClients.h"
#include "HeldProcess.h"
#include "ListenerProcess.h"
#include "ScreenImage.h"
#include "ScreenInk.h"
#include "TestSandbox.h"

#include "App/AppDelegate.h"
#include "App/Popover.h"
#include "Services/EnvironmentStore.h"
#include "Services/FaviconService.h"
#include "Services/PortScanner.h"
#include "Services/TunnelManager.h"
#include "Views/ContentView.h"
#include "Views/EnvironmentRowView.h"
#include "Views/EnvironmentsListView.h"
#include "Views/FolderRowView.h"
#include "Views/Helpers/ActionGridButton.h"
#include "Views/Helpers/ActionRow.h"
#include "Views/Helpers/Capsule.h"
#include "Views/Helpers/Colors.h"
#include "Views/Helpers/DetailRow.h"
#include "Views/Helpers/FormField.h"
#include "Views/Helpers/HoverRow.h"
#include "Views/Helpers/RowAction.h"
#include "Views/Helpers/ScreenScrollArea.h"
#include "Views/Helpers/SearchBar.h"
#include "Views/Helpers/Symbol.h"
#include "Views/Helpers/TabPickerView.h"
#include "Views/Helpers/UserTextLabel.h"
#include "Views/LazyRowStack.h"
#include "Views/MainPopoverSizing.h"
#include "Views/PortListView.h"
#include "Views/PortRowView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

Q_DECLARE_METATYPE(PopoverScreen)

using namespace ScreenInk;

namespace {

// Waits until no row of the stack is still fading in or out.
bool rowsSettled(const LazyRowStack *rows) {
    return QTest::qWaitFor(
        [rows] {
            const QList<QWidget *> built = rows->builtWidgets();
            return std::none_of(built.cbegin(), built.cend(),
                                [](const QWidget *row) { return row->graphicsEffect() != nullptr; });
        },
        20'000);
}

// The menu that is open, drawn as it shows, after a check that it reads: a dark background, light text,
// and (where given) a symbol drawn light at the start of an item.
QImage grabOpenMenu(const QString &symbolItem = {}) {
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu)
        return {};
    const QImage image = menu->grab().toImage();
    const QImage flat = flattened(image);
    const QColor background = flat.pixelColor(flat.width() - 4, flat.height() / 2);
    if (background.lightness() > 80) {
        qWarning("menu background %s", qPrintable(described(background)));
        return {};
    }
    int lightest = 0;
    for (int y = 0; y < flat.height(); ++y)
        for (int x = 0; x < flat.width(); ++x)
            lightest = qMax(lightest, flat.pixelColor(x, y).lightness());
    if (lightest < 195) {
        qWarning("menu text lightness %d", lightest);
        return {};
    }
    if (!symbolItem.isEmpty()) {
        const QList<QAction *> items = menu->actions();
        const auto found = std::find_if(items.cbegin(), items.cend(),
                                        [&](const QAction *item) { return item->iconText() == symbolItem; });
        if (found == items.cend() || (*found)->icon().isNull()) {
            qWarning("no symbol on %s", qPrintable(symbolItem));
            return {};
        }
        const QRect row = menu->actionGeometry(*found);
        const QRect symbolArea(row.left(), row.top(), row.height(), row.height());
        int symbolLightest = 0;
        for (int y = symbolArea.top(); y <= symbolArea.bottom(); ++y)
            for (int x = symbolArea.left(); x <= symbolArea.right(); ++x)
                symbolLightest = qMax(symbolLightest, flat.pixelColor(x, y).lightness());
        if (symbolLightest < 195) {
            qWarning("symbol lightness %d", symbolLightest);
            return {};
        }
    }
    return image;
}

} // namespace

// Renders every screen of the popover, and a sheet of the shared controls, to PNG files in the build
// folder's "screens" folder, over a desktop-like background, for a person to look at.
class TestScreenRendering : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> m_app;
    // The process of records a case shows as running; it outlives the application, which ends it.
    std::unique_ptr<HeldProcess> m_process = std::make_unique<HeldProcess>();
    ContentView *m_content = nullptr;

    void save(const QImage &image, const QString &name) { QVERIFY(ScreenImage::save(image, name)); }

private Q_SLOTS:
    void init() {
        m_app = std::make_unique<AppFixture>();
        m_app->start();
        m_content = m_app->content();
        QVERIFY(m_content);
    }

    void cleanup() {
        m_app.reset();
        m_process = std::make_unique<HeldProcess>();
    }

    void rendersEachScreen_data() {
        QTest::addColumn<PopoverScreen>("screen");
        QTest::addColumn<bool>("portsTab");
        QTest::addColumn<int>("height");
        DevEnvironment api;
        api.name = QStringLiteral("api");
        api.command = QStringLiteral("npm run dev");
        api.workingDirectory = QStringLiteral("/srv/api");
        PortInfo port;
        port.port = 5432;
        port.pid = 812;
        port.fd = QStringLiteral("7u");
        port.processName = QStringLiteral("postgres");
        QTest::newRow("list-environments") << PopoverScreen::list() << false << 273;
        QTest::newRow("list-ports") << PopoverScreen::list() << true << 313;
        QTest::newRow("detail") << PopoverScreen::detail(api) << false << 520;
        QTest::newRow("form") << PopoverScreen::form(FormMode::createPrefilled("api", "/srv/api")) << false
                              << 460;
        QTest::newRow("folder-form") << PopoverScreen::folderForm(FolderFormMode::create()) << false << 460;
        QTest::newRow("folders-list") << PopoverScreen::foldersList() << false << 237;
        QTest::newRow("port-detail") << PopoverScreen::portDetail(port) << false << 440;
        QTest::newRow("settings") << PopoverScreen::settings() << false << 400;
    }

    void rendersEachScreen() {
        QFETCH(PopoverScreen, screen);
        QFETCH(bool, portsTab);
        QFETCH(int, height);
        if (screen.kind() == PopoverScreen::Kind::Detail)
            m_app->store()->add(screen.environment());
        PortScanner *scanner = m_app->delegate()->portScanner();
        QSignalSpy scanning(scanner, &PortScanner::isScanningChanged);
        if (portsTab)
            m_content->setSelectedTab(AppTab::Ports);
        if (screen.kind() != PopoverScreen::Kind::List)
            m_content->navigate(screen, false);
        if (portsTab) {
            // Showing the tab scans the machine, whose listeners are not ours to fix: wait for the scan's
            // end and take the height for what it found.
            QTRY_VERIFY_WITH_TIMEOUT(scanning.count() >= 2 && !scanner->isScanning(), 20000);
            // The popover is never lower than 200, also with no port found.
            height = qMax(200, MainPopoverSizing::portsTabHeight(int(scanner->filteredPorts().size())));
        }
        QTRY_COMPARE(m_content->slideOffset(), 0.0);
        QTRY_COMPARE(m_app->popover()->height(), height);
        const QImage image = m_app->popover()->grab().toImage();
        QCOMPARE(image.size() / image.devicePixelRatio(), QSize(340, height));
        // The backdrop: black at 80 %, away from any content.
        const QColor corner = image.pixelColor(image.width() - 3, image.height() - 3);
        QVERIFY2(corner.red() < 60 && corner.green() < 60 && corner.blue() < 60, qPrintable(corner.name()));
        save(image, QString::fromLatin1(QTest::currentDataTag()));
        if (screen.kind() == PopoverScreen::Kind::Detail)
            m_app->store()->deleteEnvironment(screen.environment());
    }

    void rendersTheFolderScreensWithFolders_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("height");
        QTest::newRow("folders-list-filled") << "" << 3 * 49 + 55;
        QTest::newRow("folder-form-edit") << "folder" << 460;
        QTest::newRow("form-edit-in-folder") << "environment" << 460;
        QTest::newRow("folder-form-delete-alert") << "folder-alert" << 460;
    }

    void rendersTheFolderScreensWithFolders() {
        QFETCH(QString, form);
        QFETCH(int, height);
        EnvironmentStore *store = m_app->store();
        const QStringList names = {"Clients", "Tools", "Side projects"};
        for (const QString &name : names)
            store->addFolder({QUuid::createUuid(), name});
        const EnvironmentFolder tools = store->folders().at(1);
        DevEnvironment member;
        member.name = QStringLiteral("api");
        member.command = QStringLiteral("npm run dev");
        member.workingDirectory = QStringLiteral("/home/dev/projects/api");
        member.port = 3000;
        member.folderId = tools.id;
        store->add(member);
        store->setRunning(member.id, m_process->pid());
        m_content->navigate(PopoverScreen::foldersList(), false);
        if (form.startsWith("folder"))
            m_content->navigate(PopoverScreen::folderForm(FolderFormMode::edit(tools)), false);
        if (form == "folder-alert") {
            auto *remove =
                m_content->screenWidget()->findChild<QPushButton *>(QStringLiteral("deleteButton"));
            QVERIFY(remove);
            remove->click();
        } else if (form == "environment")
            m_content->navigate(PopoverScreen::form(FormMode::edit(member)), false);
        QTRY_COMPARE(m_content->slideOffset(), 0.0);
        QTRY_COMPARE(m_app->popover()->height(), height);
        save(m_app->popover()->grab().toImage(), QString::fromLatin1(QTest::currentDataTag()));
        store->deleteEnvironment(store->environments().first());
        const QList<EnvironmentFolder> folders = store->folders();
        for (const EnvironmentFolder &folder : folders)
            store->deleteFolder(folder);
    }

    void rendersTheDetailScreenStates_data() {
        QTest::addColumn<QString>("cloudflared");
        QTest::addColumn<bool>("bothClients");
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("tunnel");
        QTest::addColumn<bool>("editingIcon");
        QTest::addColumn<QStringList>("inks");
        const QString prints =
            QStringLiteral("echo 'INF |  https://quick-brown-fox.trycloudflare.com  |' >&2\n"
                           "exec sleep 60");
        const QStringList head = {"detailName=primary", "detailStatus=secondary"};
        QTest::newRow("detail-running-menu")
            << prints << true << true << int(TunnelState::Kind::Idle) << false << head;
        QTest::newRow("detail-running-connecting")
            << QStringLiteral("exec sleep 60") << false << true << int(TunnelState::Kind::Connecting) << false
            << head + QStringList{"tunnelConnectingText=secondary"};
        QTest::newRow("detail-running-shared") << prints << false << true << int(TunnelState::Kind::Active)
                                               << false << head + QStringList{"tunnelURL=primary"};
        QTest::newRow("detail-running-share-error")
            << QStringLiteral("exit 1") << false << true << int(TunnelState::Kind::Error) << false
            << head + QStringList{"tunnelErrorMessage=secondary"};
        QTest::newRow("detail-icon-editor") << QString() << false << false << int(TunnelState::Kind::Idle)
                                            << true << head + QStringList{"iconErrorLine=red"};
    }

    // The detail screen of an environment in the editor "VS Code" on port 3000, with fake tunnel clients.
    void rendersTheDetailScreenStates() {
        QFETCH(QString, cloudflared);
        QFETCH(bool, bothClients);
        QFETCH(bool, running);
        QFETCH(int, tunnel);
        QFETCH(bool, editingIcon);
        QFETCH(QStringList, inks);
        const FakeTunnelClients fakes(QStringLiteral("fake bin ") + QTest::currentDataTag());
        QStringList clients;
        if (!cloudflared.isEmpty())
            clients << QStringLiteral("cloudflared");
        if (bothClients)
            clients << QStringLiteral("tmole");
        for (const QString &client : clients)
            fakes.write(client, cloudflared);
        m_app.reset();
        init();
        TunnelManager *tunnels = m_app->delegate()->tunnelManager();
        QTRY_COMPARE_WITH_TIMEOUT(tunnels->installedProviders().size(), clients.size(), 20000);

        DevEnvironment api;
        api.name = QStringLiteral("api");
        api.command = QStringLiteral("npm run dev");
        api.workingDirectory = QStringLiteral("/srv/api");
        api.ide = IDEType::VSCode;
        api.port = 3000;
        EnvironmentStore *store = m_app->store();
        store->add(api);
        if (running)
            store->setRunning(api.id, m_process->pid());
        m_content->navigate(PopoverScreen::detail(api), false);
        QTRY_COMPARE(m_content->slideOffset(), 0.0);
        if (tunnel != int(TunnelState::Kind::Idle)) {
            tunnels->startTunnel(api.id, 3000, TunnelProvider::Cloudflared);
            QTRY_COMPARE_WITH_TIMEOUT(int(tunnels->state(api.id).kind), tunnel, 20000);
        }
        if (editingIcon) {
            m_content->screenWidget()->findChild<QAbstractButton *>(QStringLiteral("iconButton"))->click();
            m_content->screenWidget()
                ->findChild<QLineEdit *>(QStringLiteral("iconURLField"))
                ->setText("exmaple.org");
            FaviconService::shared().setFetchError(QStringLiteral("Could not fetch icon"));
            // The editor has moved in to its full height.
            const QWidget *editor =
                m_content->screenWidget()->findChild<QWidget *>(QStringLiteral("iconEditor"));
            QVERIFY(editor);
            const QWidget *editorContent = editor->findChild<QWidget *>(QStringLiteral("iconEditorContent"));
            QVERIFY(editorContent);
            QTRY_VERIFY_WITH_TIMEOUT(editor->isVisible() && editor->height() == editorContent->height(),
                                     20000);
        }
        QCoreApplication::processEvents();
        QWidget *popover = m_app->popover();
        const QImage image = popover->grab().toImage();
        save(image, QString::fromLatin1(QTest::currentDataTag()));
        QCOMPARE(image.size() / image.devicePixelRatio(), popover->size());
        QCOMPARE(popover->width(), 340);
        const QString differing = differingInks(image, popover, inks);
        QVERIFY2(differing.isEmpty(), qPrintable(differing));
        if (bothClients) {
            // The share menu, open: its provider symbols are tinted for the dark popover.
            m_content->screenWidget()->findChild<QPushButton *>(QStringLiteral("shareMenuButton"))->click();
            QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(QTest::qWaitForWindowExposed(menu));
            const QImage image = grabOpenMenu(displayName(TunnelProvider::Cloudflared));
            QVERIFY(!image.isNull());
            save(image, QStringLiteral("menu-share"));
            menu->close();
        }
        FaviconService::shared().setFetchError(std::nullopt);
        tunnels->stopTunnel(api.id);
        store->deleteEnvironment(store->environments().first());
    }

    // The list with a running environment, a folder named with an "&", a name with markup and a long
    // command; the key texts are drawn in their colours.
    void rendersTheListWithItsTextsInTheirColours() {
        EnvironmentStore *store = m_app->store();
        const EnvironmentFolder folder{QUuid::createUuid(), QStringLiteral("R&D")};
        store->addFolder(folder);
        const auto add = [&](const QString &name, const QString &command, std::optional<QUuid> folderId) {
            DevEnvironment environment;
            environment.name = name;
            environment.command = command;
            environment.workingDirectory = QStringLiteral("/home/dev/projects/") + name;
            environment.folderId = folderId;
            store->add(environment);
            return environment;
        };
        const DevEnvironment api = add(
            QStringLiteral("api"),
            QStringLiteral("npm run dev -- --port 3000 --host 0.0.0.0 --open --watch src --watch lib"), {});
        add(QStringLiteral("<b>big</b>"), QStringLiteral("cargo run"), {});
        add(QStringLiteral("docs"), QStringLiteral("mkdocs serve"), {});
        add(QStringLiteral("lab"), QStringLiteral("jupyter lab"), folder.id);
        store->setRunning(api.id, m_process->pid());
        QTRY_COMPARE(m_app->popover()->height(), m_content->currentEnvListHeight(0, 0));
        auto *list = m_content->findChild<EnvironmentsListView *>();
        QVERIFY(list);
        QVERIFY(rowsSettled(list->rows()));
        QCoreApplication::processEvents();
        QWidget *popover = m_app->popover();
        const QImage image = popover->grab().toImage();
        save(image, QStringLiteral("list-environments-filled"));

        const auto *running = list->findChild<QLabel *>(QStringLiteral("runningText"));
        QVERIFY(running && running->isVisible());
        const QColor green = inkOf(image, running, popover);
        QVERIFY2(isGreenInk(green), qPrintable(described(green)));
        const auto *count = list->findChild<QLabel *>(QStringLiteral("countText"));
        QVERIFY(count);
        QCOMPARE(count->text(), QStringLiteral("1 env"));
        const QColor countInk = inkOf(image, count, popover);
        QVERIFY2(isSecondaryInk(countInk), qPrintable(described(countInk)));
        const QList<EnvironmentRowView *> rows = list->findChildren<EnvironmentRowView *>();
        QVERIFY(!rows.isEmpty());
        for (const EnvironmentRowView *row : rows) {
            const QColor name = inkOf(image, row->findChild<QLabel *>(QStringLiteral("nameText")), popover);
            QVERIFY2(isPrimaryInk(name), qPrintable(described(name)));
            const QColor command =
                inkOf(image, row->findChild<QLabel *>(QStringLiteral("commandText")), popover);
            QVERIFY2(isSecondaryInk(command), qPrintable(described(command)));
        }
    }

    void hoveredRowsStayInsideTheBorder_data() {
        QTest::addColumn<bool>("member");
        QTest::addColumn<bool>("window");
        QTest::newRow("top-level row, popup") << false << false;
        QTest::newRow("folder member, popup") << true << false;
        QTest::newRow("top-level row, window") << false << true;
        QTest::newRow("folder member, window") << true << true;
    }

    // A hovered row's fill stays off the popover's edge columns, where the popup draws its 1-pixel
    // border, and shows next to them.
    void hoveredRowsStayInsideTheBorder() {
        QFETCH(bool, member);
        QFETCH(bool, window);
        QWidget *popover = m_app->popover();
        m_app->popover()->setMode(window ? Popover::Mode::Window : Popover::Mode::Popup);
        // A change of window kind hides the window; the list builds its rows only while it shows.
        popover->show();
        QVERIFY(QTest::qWaitForWindowExposed(popover));
        EnvironmentStore *store = m_app->store();
        const EnvironmentFolder folder{QUuid::createUuid(), QStringLiteral("Tools")};
        store->addFolder(folder);
        DevEnvironment api;
        api.name = QStringLiteral("api");
        api.command = QStringLiteral("npm run dev");
        store->add(api);
        DevEnvironment lab;
        lab.name = QStringLiteral("lab");
        lab.command = QStringLiteral("jupyter lab");
        lab.folderId = folder.id;
        store->add(lab);
        m_content->toggleExpand(folder.id);
        auto *list = m_content->findChild<EnvironmentsListView *>();
        QVERIFY(list);
        QTRY_COMPARE(list->findChildren<EnvironmentRowView *>().size(), 2);
        QVERIFY(rowsSettled(list->rows()));
        const QList<EnvironmentRowView *> rows = list->findChildren<EnvironmentRowView *>();
        const auto found = std::find_if(rows.cbegin(), rows.cend(), [&](const EnvironmentRowView *row) {
            return row->environment().id == (member ? lab.id : api.id);
        });
        QVERIFY(found != rows.cend());
        EnvironmentRowView *row = *found;

        QCOMPARE(popover->width(), 340);
        const QImage before = popover->grab().toImage();
        AnimationClock clock;
        row->setHovering(true);
        clock.step(200);
        const QImage after = popover->grab().toImage();
        save(after, QStringLiteral("hovered-row-") + (member ? "member" : "top-level") +
                        (window ? "-window" : "-popup"));

        const qreal ratio = after.devicePixelRatio();
        const QPoint rowLeft = row->mapTo(popover, QPoint(0, HoverRow::height / 2));
        const int y = qRound(rowLeft.y() * ratio);
        for (const int x : {0, after.width() - 1})
            QVERIFY2(after.pixel(x, y) == before.pixel(x, y),
                     qPrintable(QStringLiteral("column %1: %2 became %3")
                                    .arg(x)
                                    .arg(before.pixelColor(x, y).name(QColor::HexArgb),
                                         after.pixelColor(x, y).name(QColor::HexArgb))));
        for (const int x : {qRound((rowLeft.x() + 2) * ratio), after.width() - 1 - qRound(2 * ratio)})
            QVERIFY2(after.pixel(x, y) != before.pixel(x, y), qPrintable(QStringLiteral("column %1").arg(x)));
    }

    // The detail of a port with a long command, a long IPv6 address and a long user name.
    void rendersThePortDetailWithLongValues() {
        PortInfo port;
        port.port = 54321;
        port.pid = 4242;
        port.fd = QStringLiteral("23u");
        port.processName = QStringLiteral("node");
        port.address = QStringLiteral("[2001:0db8:85a3:0000:0000:8a2e:0370:7334]");
        port.user = QStringLiteral("service-account-for-the-build-farm");
        port.command = QStringLiteral("/usr/local/bin/node /home/dev/projects/api/node_modules/.bin/vite "
                                      "--port 54321 --host :: --config /home/dev/projects/api/vite.config.ts "
                                      "--mode development --strictPort ") +
                       QStringLiteral("--watch /home/dev/projects/api/src ").repeated(12);
        port.processType = ProcessType::Development;
        m_content->navigate(PopoverScreen::portDetail(port), false);
        QTRY_COMPARE(m_content->slideOffset(), 0.0);
        QTRY_COMPARE(m_app->popover()->height(), 440);
        QCoreApplication::processEvents();
        QWidget *popover = m_app->popover();
        const QImage image = popover->grab().toImage();
        save(image, QStringLiteral("port-detail-long"));

        QWidget *screen = m_content->screenWidget();
        const QColor command =
            inkOf(image, screen->findChild<QLabel *>(QStringLiteral("commandText")), popover);
        QVERIFY2(isPrimaryInk(command), qPrintable(described(command)));
        for (const char *cell : {"gridCellAddress", "gridCellUser"}) {
            auto *value =
                screen->findChild<QWidget *>(QLatin1String(cell))->findChild<UserTextLabel *>("value");
            QCOMPARE(value->shownLines().size(), 1);
            QVERIFY(value->shownLines().first().endsWith(QChar(0x2026)));
            QVERIFY(value->fontMetrics().horizontalAdvance(value->shownLines().first()) <= value->width());
            const QColor ink = inkOf(image, value, popover);
            QVERIFY2(isPrimaryInk(ink), qPrintable(described(ink)));
        }
        // Expanded, the command makes the screen scroll under the thin bar.
        screen->findChild<QPushButton *>(QStringLiteral("showMoreButton"))->click();
        QTRY_VERIFY(screen->findChild<ScreenScrollArea *>()->overlayBar()->isVisible());
        save(popover->grab().toImage(), QStringLiteral("port-detail-long-expanded"));
    }

    void keepsLongUserTextInsideThePopover_data() {
        QTest::addColumn<QString>("screen");
        QTest::newRow("long-list") << "list";
        QTest::newRow("long-detail") << "detail";
        QTest::newRow("long-detail-alert") << "detail-alert";
        QTest::newRow("long-form") << "form";
        QTest::newRow("long-folder-form") << "folder-form";
        QTest::newRow("long-folders-list") << "folders-list";
        QTest::newRow("long-port-detail") << "port-detail";
    }

    // Names, commands, directories and folder names of 300 characters without a space: every screen
    // stays 340 wide with everything on it inside that width, and the texts are wrapped or cut.
    void keepsLongUserTextInsideThePopover() {
        QFETCH(QString, screen);
        const QString unbroken =
            QStringLiteral("acmestorefrontfrontenddevserverstaging").repeated(8).left(300);
        QWidget *popover = m_app->popover();
        popover->show();
        QVERIFY(QTest::qWaitForWindowExposed(popover));
        EnvironmentStore *store = m_app->store();
        const EnvironmentFolder folder{QUuid::createUuid(), QStringLiteral("folder") + unbroken};
        store->addFolder(folder);
        DevEnvironment top;
        top.name = unbroken;
        top.command = QStringLiteral("/usr/bin/") + unbroken;
        top.workingDirectory = QStringLiteral("/home/dev/") + unbroken;
        top.ide = IDEType::VSCode;
        top.port = 3000;
        store->add(top);
        store->setRunning(top.id, m_process->pid());
        DevEnvironment member = top;
        member.id = QUuid::createUuid();
        member.name = QStringLiteral("member") + unbroken;
        member.folderId = folder.id;
        store->add(member);
        PortInfo port;
        port.port = 3000;
        port.pid = 812;
        port.fd = QStringLiteral("7u");
        port.processName = unbroken;
        port.user = unbroken;
        port.command = QStringLiteral("/usr/bin/") + unbroken;

        if (screen == "list") {
            m_content->toggleExpand(folder.id);
        } else if (screen.startsWith("detail")) {
            m_content->navigate(PopoverScreen::detail(top), false);
        } else if (screen == "form") {
            m_content->navigate(PopoverScreen::form(FormMode::edit(member)), false);
        } else if (screen == "folder-form") {
            m_content->navigate(PopoverScreen::folderForm(FolderFormMode::edit(folder)), false);
        } else if (screen == "folders-list") {
            m_content->navigate(PopoverScreen::foldersList(), false);
        } else {
            m_content->navigate(PopoverScreen::portDetail(port), false);
        }
        QTRY_COMPARE(m_content->slideOffset(), 0.0);
        QWidget *shown = m_content->screenWidget();
        if (screen == "list") {
            auto *list = m_content->findChild<EnvironmentsListView *>();
            QVERIFY(list);
            QTRY_COMPARE(list->findChildren<EnvironmentRowView *>().size(), 2);
            QVERIFY(rowsSettled(list->rows()));
        }
        if (screen == "detail-alert") {
            shown->findChild<QAbstractButton *>(QStringLiteral("deleteButton"))->click();
            QTRY_VERIFY(shown->findChild<QWidget *>(QStringLiteral("alertTitle"))->isVisible());
        }
        QCoreApplication::processEvents();
        save(popover->grab().toImage(), QString::fromLatin1(QTest::currentDataTag()));

        QCOMPARE(popover->width(), 340);
        QCOMPARE(shown->width(), 340);
        for (const QWidget *child : shown->findChildren<QWidget *>()) {
            if (!child->isVisibleTo(shown) || child->isWindow())
                continue;
            const QRect place(child->mapTo(shown, QPoint(0, 0)), child->size());
            QVERIFY2(place.left() >= 0 && place.right() < 340,
                     qPrintable(
                         QStringLiteral("%1 %2 at %3..%4")
                             .arg(QString::fromLatin1(child->metaObject()->className()), child->objectName())
                             .arg(place.left())
                             .arg(place.right())));
        }
        int longTexts = 0;
        for (const UserTextLabel *label : shown->findChildren<UserTextLabel *>()) {
            if (!label->isVisibleTo(shown) || !label->text().contains(unbroken.left(40)))
                continue;
            ++longTexts;
            const QStringList lines = label->shownLines();
            QVERIFY2(lines.size() > 1 || lines.first().endsWith(QChar(0x2026)),
                     qPrintable(label->objectName()));
            for (const QString &line : lines)
                QVERIFY(label->fontMetrics().horizontalAdvance(line) <= label->contentsRect().width());
        }
        QVERIFY(longTexts >= (screen == "folder-form" ? 0 : 1));

        // Copying still takes the whole text.
        if (screen == "detail") {
            shown->findChild<QAbstractButton *>(QStringLiteral("copyPathCell"))->click();
            QCOMPARE(QGuiApplication::clipboard()->text(), top.workingDirectory);
        } else if (screen == "port-detail") {
            shown->findChild<QAbstractButton *>(QStringLiteral("copyCommandButton"))->click();
            QCOMPARE(QGuiApplication::clipboard()->text(), port.command);
        }
        store->setStopped(top.id);
    }

    void rendersTheOpenMenus_data() {
        QTest::addColumn<QString>("menu");
        QTest::newRow("menu-form-folder") << "form-folder";
        QTest::newRow("menu-environment") << "environment";
        QTest::newRow("menu-folder") << "folder";
        QTest::newRow("menu-tray") << "tray";
        QTest::newRow("menu-text-field") << "text-field";
    }

    // Menus are windows of their own: drawn by themselves, each reads on the dark popover's terms.
    void rendersTheOpenMenus() {
        QFETCH(QString, menu);
        EnvironmentStore *store = m_app->store();
        const EnvironmentFolder tools{QUuid::createUuid(), QStringLiteral("Tools")};
        const EnvironmentFolder research{QUuid::createUuid(), QStringLiteral("R&D")};
        store->addFolder(tools);
        store->addFolder(research);
        DevEnvironment api;
        api.name = QStringLiteral("api");
        api.command = QStringLiteral("npm run dev");
        api.workingDirectory = QStringLiteral("/srv/api");
        api.folderId = research.id;
        store->add(api);
        QString checked;
        if (menu == "form-folder") {
            m_content->navigate(PopoverScreen::form(FormMode::edit(api)), false);
            QTRY_COMPARE(m_content->slideOffset(), 0.0);
            m_content->screenWidget()->findChild<QPushButton *>(QStringLiteral("folderMenuButton"))->click();
            checked = QStringLiteral("R&D");
        } else if (menu == "text-field") {
            m_content->navigate(PopoverScreen::form(FormMode::edit(api)), false);
            QTRY_COMPARE(m_content->slideOffset(), 0.0);
            auto *field = m_content->screenWidget()->findChild<QLineEdit *>(QStringLiteral("nameField"));
            QVERIFY(field);
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), field->mapToGlobal(QPoint(5, 5)));
            QCoreApplication::sendEvent(field, &event);
        } else if (menu == "tray") {
            m_app->delegate()->rightClickMenu()->popup(QPoint(0, 0));
        } else {
            m_content->toggleExpand(research.id);
            auto *list = m_content->findChild<EnvironmentsListView *>();
            QVERIFY(list);
            QVERIFY(rowsSettled(list->rows()));
            QWidget *row = menu == "folder" ? list->findChild<FolderRowView *>()
                                            : list->findChild<EnvironmentRowView *>()->parentWidget();
            QVERIFY(row);
            Q_EMIT row->customContextMenuRequested(QPoint(10, 10));
        }
        QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
        auto *open = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(QTest::qWaitForWindowExposed(open));
        const QImage image = grabOpenMenu(checked);
        QVERIFY(!image.isNull());
        QVERIFY(ScreenImage::save(image, QString::fromLatin1(QTest::currentDataTag())));
        open->close();
    }

    // A name with markup is shown as written in the delete alert's title.
    void rendersTheDeleteAlertWithTheNameAsWritten() {
        DevEnvironment big;
        big.name = QStringLiteral("<b>big</b>");
        big.command = QStringLiteral("cargo run");
        big.workingDirectory = QStringLiteral("/srv/big");
        m_app->store()->add(big);
        m_content->navigate(PopoverScreen::detail(big), false);
        QTRY_COMPARE(m_content->slideOffset(), 0.0);
        m_content->screenWidget()->findChild<QAbstractButton *>(QStringLiteral("deleteButton"))->click();
        auto *title = m_content->screenWidget()->findChild<QLabel *>(QStringLiteral("alertTitle"));
        QVERIFY(title);
        QTRY_VERIFY(title->isVisible());
        QCoreApplication::processEvents();
        save(m_app->popover()->grab().toImage(), QStringLiteral("detail-delete-alert"));
        QCOMPARE(title->text(), QStringLiteral("Delete \"<b>big</b>\"?"));
        // The ink is as wide as the literal text: markup drawn as rich text would lose its tags.
        QImage ink(title->size(), QImage::Format_ARGB32_Premultiplied);
        ink.fill(Qt::transparent);
        title->render(&ink, QPoint(), QRegion(), QWidget::DrawChildren);
        int left = ink.width();
        int right = -1;
        for (int y = 0; y < ink.height(); ++y)
            for (int x = 0; x < ink.width(); ++x)
                if (qAlpha(ink.pixel(x, y)) > 0) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
        const int advance = title->fontMetrics().horizontalAdvance(title->text());
        QVERIFY2(qAbs(right - left + 1 - advance) <= 4,
                 qPrintable(QStringLiteral("%1 against %2").arg(right - left + 1).arg(advance)));
    }

    // Each screen with an icon editor suggests a different web site in its field.
    void iconEditorsSuggestDifferentSites() {
        DevEnvironment api;
        api.name = QStringLiteral("api");
        api.command = QStringLiteral("npm run dev");
        api.workingDirectory = QStringLiteral("/srv/api");
        m_app->store()->add(api);
        PortInfo port;
        port.port = 5432;
        port.pid = 812;
        port.processName = QStringLiteral("postgres");
        QStringList placeholders;
        for (const PopoverScreen &screen :
             {PopoverScreen::detail(api), PopoverScreen::folderForm(FolderFormMode::create()),
              PopoverScreen::portDetail(port)}) {
            m_content->navigate(screen, false);
            QTRY_COMPARE(m_content->slideOffset(), 0.0);
            const auto *field =
                m_content->screenWidget()->findChild<QLineEdit *>(QStringLiteral("iconURLField"));
            QVERIFY(field);
            const QString placeholder = field->placeholderText();
            QVERIFY2(QRegularExpression(QStringLiteral("^e\\.g\\. [a-z0-9-]+(\\.[a-z0-9-]+)+$"))
                         .match(placeholder)
                         .hasMatch(),
                     qPrintable(placeholder));
            QVERIFY2(!placeholders.contains(placeholder), qPrintable(placeholder));
            placeholders.append(placeholder);
        }
    }

    void rendersThePortsListWithRows() {
        const auto listener = ListenerProcess::start(portListenerPath(), {"4:127.0.0.1", "4:127.0.0.1"});
        QVERIFY(listener);
        PortScanner scanner;
        scanner.scan();
        QVERIFY(QTest::qWaitFor([&] { return !scanner.isScanning(); }, 20'000));
        AnimationClock clock;
        PortListView view(&scanner, [](const PortInfo &) {});
        Colors::applyDarkPalette(&view);
        view.resize(340, 440);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        clock.step(LazyRowStack::appearDuration);
        const QList<QWidget *> rows = view.rows()->builtWidgets();
        QVERIFY(!rows.isEmpty());
        rows.first()->findChild<PortRowView *>()->setHovering(true);
        clock.step(200); // the kill button fades in
        QImage image(view.size() * view.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            QColor backdrop(Qt::black);
            backdrop.setAlphaF(0.8f);
            painter.fillRect(image.rect(), backdrop);
        }
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        save(image, QStringLiteral("ports-rows"));
        // Port, process and process id in their colours, on every row shown whole: the machine's other
        // listeners can fill the list, and the last row is then cut off by the list's bottom edge.
        const QWidget *viewport = view.rows()->viewport();
        QList<const QWidget *> shown;
        for (const QWidget *row : rows) {
            if (viewport->rect().contains(QRect(row->mapTo(viewport, QPoint(0, 0)), row->size())))
                shown.append(row);
        }
        QVERIFY(!shown.isEmpty());
        for (const QWidget *row : shown) {
            const auto *portRow = row->findChild<PortRowView *>();
            const QColor port = inkOf(image, portRow->findChild<QLabel *>(QStringLiteral("portText")), &view);
            QVERIFY2(isPrimaryInk(port), qPrintable(described(port)));
            for (const char *name : {"processNameText", "pidText"}) {
                const QColor ink = inkOf(image, portRow->findChild<QLabel *>(QLatin1String(name)), &view);
                QVERIFY2(isSecondaryInk(ink), qPrintable(QLatin1String(name) + ' ' + described(ink)));
            }
        }
    }

    void rendersTheSharedControls() {
        QWidget sheet;
        Colors::applyDarkPalette(&sheet);
        sheet.setFixedWidth(340);
        auto *layout = new QVBoxLayout(&sheet);
        layout->setContentsMargins(16, 12, 16, 12);
        layout->addWidget(new TabPickerView(AppTab::Environments));
        layout->addWidget(new SearchBar(QStringLiteral("api")));
        auto *rowActions = new QHBoxLayout;
        auto *run = new RowAction(QStringLiteral("play.fill"), Colors::green(), QStringLiteral("Run"), {});
        rowActions->addWidget(run);
        auto *stop = new RowAction(QStringLiteral("stop.fill"), Colors::red(), QStringLiteral("Stop"), {});
        rowActions->addWidget(stop);
        rowActions->addWidget(
            new RowAction(QStringLiteral("terminal"), Colors::primary(), QStringLiteral("Terminal"), {}));
        auto *hovered =
            new RowAction(QStringLiteral("folder"), Colors::primary(), QStringLiteral("Files"), {});
        rowActions->addWidget(hovered);
        rowActions->addWidget(
            new RowAction(QStringLiteral("globe"), Colors::primary(), QStringLiteral("Open"), {}));
        rowActions->addWidget(
            new RowAction(QStringLiteral("link"), Colors::blue(), QStringLiteral("Copy"), {}));
        rowActions->addStretch(1);
        layout->addLayout(rowActions);
        auto *runRow = new ActionRow(QStringLiteral("play.fill"), Colors::green(), QStringLiteral("Run"), {});
        layout->addWidget(runRow);
        layout->addWidget(new ActionRow(QStringLiteral("link"), Colors::blue(),
                                        QStringLiteral("Share via Tunnelmole"), {}));
        auto *grid = new QGridLayout;
        const QStringList icons = {"terminal", "text.page",  "chevron.left.forwardslash.chevron.right",
                                   "folder",   "doc.on.doc", "globe"};
        const QStringList labels = {"Terminal", "Last Output", "Visual Studio Code",
                                    "Files",    "Copy Path",   "localhost:3000"};
        for (int index = 0; index < icons.size(); ++index)
            grid->addWidget(new ActionGridButton(icons.at(index), Colors::primary(), labels.at(index), {}),
                            index / 3, index % 3);
        layout->addLayout(grid);
        layout->addWidget(
            new DetailRow(QStringLiteral("Command"), QStringLiteral("npm run dev -- --port 3000"), true));
        layout->addWidget(
            new DetailRow(QStringLiteral("Directory"), QStringLiteral("/home/dev/projects/api"), true));
        layout->addWidget(new DetailRow(QStringLiteral("Port"), QStringLiteral("3000"), false));
        layout->addWidget(new FormField(QStringLiteral("Name"), QStringLiteral("tag"),
                                        new QLineEdit(QStringLiteral("api"))));
        // Filled symbols at the sizes the screens use them, and the capsules.
        auto *marks = new QHBoxLayout;
        const QList<std::tuple<const char *, qreal, QColor>> symbols = {
            {"xmark.circle.fill", 10, Colors::secondary()},
            {"xmark.circle.fill", 11, Colors::red()},
            {"exclamationmark.triangle.fill", 12, Colors::orange()},
            {"checkmark.circle.fill", 14, Colors::green()},
            {"pencil.circle.fill", 14, Colors::accent()}};
        QList<QLabel *> symbolLabels;
        for (const auto &[name, size, color] : symbols) {
            auto *mark = new QLabel;
            mark->setPixmap(Symbol::pixmap(QLatin1String(name), size, color, sheet.devicePixelRatioF()));
            marks->addWidget(mark);
            symbolLabels.append(mark);
        }
        const QList<std::tuple<QString, QColor, QColor>> capsules = {
            {QStringLiteral("1"), Qt::white, Colors::green()},
            {QStringLiteral("12"), Colors::secondary(), Colors::primaryAt(0.06)},
            {QStringLiteral("Development"), Colors::green(), Colors::withOpacity(Colors::green(), 0.15)}};
        QList<Capsule *> capsuleViews;
        for (const auto &[text, ink, fill] : capsules) {
            auto *capsule = new Capsule(ink, fill);
            capsule->setText(text);
            marks->addWidget(capsule);
            capsuleViews.append(capsule);
        }
        marks->addStretch(1);
        layout->addLayout(marks);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(hovered, &enter);

        QImage image(sheet.size() * sheet.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            QColor backdrop(Qt::black);
            backdrop.setAlphaF(0.8f);
            painter.fillRect(image.rect(), backdrop);
        }
        sheet.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        save(image, QStringLiteral("controls"));
        QCOMPARE(image.size() / image.devicePixelRatio(), QSize(340, sheet.height()));
        // Each control draws in its colour where it is laid out.
        const QList<std::pair<const QWidget *, bool (*)(const QColor &)>> inks = {
            {run, isGreenInk},
            {stop, isRedInk},
            {runRow, isPrimaryInk},
            {symbolLabels.at(1), isRedInk},
            {capsuleViews.at(0), isPrimaryInk},
            {capsuleViews.at(1), isSecondaryInk},
            {capsuleViews.at(2), isGreenInk}};
        for (int index = 0; index < inks.size(); ++index) {
            const QColor ink = inkOf(image, inks.at(index).first, &sheet);
            QVERIFY2(inks.at(index).second(ink), qPrintable(QString::number(index) + ' ' + described(ink)));
        }
    }

    // A row action's tooltip, a window of its own, is drawn dark with light text like the popover.
    void rendersTooltipsInThePopoversPalette() {
        m_app->addEnvironment(QStringLiteral("api"));
        QWidget *run = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            auto *row = m_content->findChild<EnvironmentRowView *>();
            if (row)
                row->setHovering(true);
            return row && (run = row->findChild<QWidget *>(QStringLiteral("runButton"))) != nullptr;
        }));
        QToolTip::showText(run->mapToGlobal(QPoint(0, 0)), run->toolTip(), run);
        const QWidgetList windows = QApplication::topLevelWidgets();
        const auto tip = std::find_if(windows.cbegin(), windows.cend(), [](const QWidget *window) {
            return window->inherits("QTipLabel") && window->isVisible();
        });
        QVERIFY(tip != windows.cend());
        const QImage image = (*tip)->grab().toImage();
        save(image, QStringLiteral("tooltip"));
        QCOMPARE((*tip)->property("text").toString(), QStringLiteral("Run"));
        const QColor background = image.pixelColor(2, image.height() / 2);
        QVERIFY2(background.lightness() < 80, qPrintable(described(background)));
        int lightest = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                lightest = qMax(lightest, image.pixelColor(x, y).lightness());
        QVERIFY2(lightest > 195, qPrintable(QString::number(lightest)));
        QToolTip::hideText();
    }
};

TOLVIN_TEST_MAIN(TestScreenRendering)
#include "tst_ScreenRendering.moc"
