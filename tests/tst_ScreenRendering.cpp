/*
 * Each test puts the fixture's app (m_app, m_content) in a state, and waits for the content's
 * slide to reach offset 0 and the popover to reach the height the row expects. It then grabs the
 * popover, checks its size or its inks, saves the picture under the row's tag, and removes the
 * records it added. The detail-state test rebuilds the app with init() after writing fake tunnel
 * clients, so the tunnel manager finds only those clients.
 */
#include "AnimationClock.h"
#include "AppFixture.h"
#include "FakeTunnelClients.h"
#include "HeldProcess.h"
#include "ListenerProcess.h"
#include "ScreenImage.h"
#include "ScreenInk.h"
#include "ScreenRenderingFixture.h"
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

// Registers PopoverScreen so it can serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(PopoverScreen)

using namespace ScreenInk;

// Renders every screen of the popover, and a sheet of the shared controls, to PNG files in the build
// folder's "screens" folder, over a desktop-like background, for a person to look at.
class TestScreenRendering : public ScreenRenderingFixture {
    Q_OBJECT

private Q_SLOTS:
    // Heights are in logical pixels at the popover's fixed width of 340. The 313 of "list-ports"
    // is replaced inside the test by a height taken from the scan.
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
        // The list screen is where the content starts, so list rows are never navigated to.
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
        // The detail screen shows an environment from the store, so the record is added before
        // navigating and deleted at the end.
        if (screen.kind() == PopoverScreen::Kind::Detail)
            m_app->store()->add(screen.environment());
        PortScanner *scanner = m_app->delegate()->portScanner();
        // The spy is made before the tab is switched, so it sees the scan both start and stop.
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
        // Dividing by the device pixel ratio turns the grab's size into logical pixels, which must
        // be 340 by the expected height.
        QCOMPARE(image.size() / image.devicePixelRatio(), QSize(340, height));
        // The backdrop: black at 80 %, away from any content.
        const QColor corner = image.pixelColor(image.width() - 3, image.height() - 3);
        // The corner, three device pixels in from the bottom right, must be dark: each channel
        // under 60 of 255.
        QVERIFY2(corner.red() < 60 && corner.green() < 60 && corner.blue() < 60, qPrintable(corner.name()));
        save(image, QString::fromLatin1(QTest::currentDataTag()));
        if (screen.kind() == PopoverScreen::Kind::Detail)
            m_app->store()->deleteEnvironment(screen.environment());
    }

    void rendersTheFolderScreensWithFolders_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("height");
        // The filled folder list expects 3 * 49 + 55, which is 202. The other rows expect 460.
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
        // Takes the second entry of the store's folders as the folder to edit and to put the
        // environment in.
        const EnvironmentFolder tools = store->folders().at(1);
        DevEnvironment member;
        member.name = QStringLiteral("api");
        member.command = QStringLiteral("npm run dev");
        member.workingDirectory = QStringLiteral("/home/dev/projects/api");
        member.port = 3000;
        member.folderId = tools.id;
        store->add(member);
        // Marks the member running under the fixture's process id.
        store->setRunning(member.id, m_process->pid());
        m_content->navigate(PopoverScreen::foldersList(), false);
        // Both "folder" and "folder-alert" open the edit form of the folder. The alert row then
        // also presses Delete.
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
        // Removes the one environment added, then every folder. The list is copied first, since
        // each deletion changes the store.
        store->deleteEnvironment(store->environments().first());
        const QList<EnvironmentFolder> folders = store->folders();
        for (const EnvironmentFolder &folder : folders)
            store->deleteFolder(folder);
    }

    // Columns: the script each fake client runs, whether a second client is installed, whether the
    // environment runs, the tunnel state expected as an int, whether the icon editor is open, and
    // "objectName=ink" pairs checked in the grab.
    void rendersTheDetailScreenStates_data() {
        QTest::addColumn<QString>("cloudflared");
        QTest::addColumn<bool>("bothClients");
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("tunnel");
        QTest::addColumn<bool>("editingIcon");
        QTest::addColumn<QStringList>("inks");
        // The script writes a line to standard error and then sleeps, so a started tunnel has
        // output to read and stays up.
        const QString prints =
            QStringLiteral("echo 'INF |  https://quick-brown-fox.trycloudflare.com  |' >&2\n"
                           "exec sleep 60");
        const QStringList head = {"detailName=primary", "detailStatus=secondary"};
        QTest::newRow("detail-running-menu")
            << prints << true << true << int(TunnelState::Kind::Idle) << false << head;
        // A script that only sleeps prints nothing, which the row expects to stay Connecting. A
        // script that exits 1 is expected to reach Error.
        QTest::newRow("detail-running-connecting")
            << QStringLiteral("exec sleep 60") << false << true << int(TunnelState::Kind::Connecting) << false
            << head + QStringList{"tunnelConnectingText=secondary"};
        QTest::newRow("detail-running-shared") << prints << false << true << int(TunnelState::Kind::Active)
                                               << false << head + QStringList{"tunnelURL=primary"};
        QTest::newRow("detail-running-share-error")
            << QStringLiteral("exit 1") << false << true << int(TunnelState::Kind::Error) << false
            << head + QStringList{"tunnelErrorMessage=secondary"};
        // An empty script installs no client, so the row has no tunnel at all.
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
        // Each row gets its own folder of fakes, named from the row's tag.
        const FakeTunnelClients fakes(QStringLiteral("fake bin ") + QTest::currentDataTag());
        QStringList clients;
        if (!cloudflared.isEmpty())
            clients << QStringLiteral("cloudflared");
        if (bothClients)
            clients << QStringLiteral("tmole");
        for (const QString &client : clients)
            fakes.write(client, cloudflared);
        // The app is rebuilt after the fakes are written, and the test waits until the tunnel
        // manager reports one provider for each fake.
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
        // Idle rows start no tunnel. The others start one on port 3000 and wait up to 20 seconds
        // for the expected state.
        if (tunnel != int(TunnelState::Kind::Idle)) {
            tunnels->startTunnel(api.id, 3000, TunnelProvider::Cloudflared);
            QTRY_COMPARE_WITH_TIMEOUT(int(tunnels->state(api.id).kind), tunnel, 20000);
        }
        if (editingIcon) {
            m_content->screenWidget()->findChild<QAbstractButton *>(QStringLiteral("iconButton"))->click();
            m_content->screenWidget()
                ->findChild<QLineEdit *>(QStringLiteral("iconURLField"))
                ->setText("exmaple.org");
            // The fetch error is set so the editor shows its error line, which the row checks as
            // red.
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
        // differingInks gives a message for each named widget whose ink does not match its role.
        // An empty message means all matched.
        const QString differing = differingInks(image, popover, inks);
        QVERIFY2(differing.isEmpty(), qPrintable(differing));
        // Only the menu row installs both clients, and only then is the share menu opened and
        // saved.
        if (bothClients) {
            // The share menu, open: its provider symbols are tinted for the dark popover.
            m_content->screenWidget()->findChild<QPushButton *>(QStringLiteral("shareMenuButton"))->click();
            QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(QTest::qWaitForWindowExposed(menu));
            // The open menu is grabbed by the display name of the Cloudflare provider. A null
            // image means it could not be found.
            const QImage image = grabOpenMenu(displayName(TunnelProvider::Cloudflared));
            QVERIFY(!image.isNull());
            save(image, QStringLiteral("menu-share"));
            menu->close();
        }
        // The error is set on the shared favicon service, so it is cleared before the next row.
        FaviconService::shared().setFetchError(std::nullopt);
        tunnels->stopTunnel(api.id);
        store->deleteEnvironment(store->environments().first());
    }
};

TOLVIN_TEST_MAIN(TestScreenRendering)
#include "tst_ScreenRendering.moc"
