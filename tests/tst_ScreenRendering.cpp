#include "ListenerProcess.h"
#include "ScreenImage.h"
#include "TestSandbox.h"

#include "App/AppDelegate.h"
#include "App/Popover.h"
#include "Services/EnvironmentStore.h"
#include "Services/FaviconService.h"
#include "Services/PortScanner.h"
#include "Services/TunnelManager.h"
#include "Views/ContentView.h"
#include "Views/Helpers/ActionGridButton.h"
#include "Views/Helpers/ActionRow.h"
#include "Views/Helpers/Colors.h"
#include "Views/Helpers/DetailRow.h"
#include "Views/Helpers/FormField.h"
#include "Views/Helpers/RowAction.h"
#include "Views/Helpers/SearchBar.h"
#include "Views/Helpers/TabPickerView.h"
#include "Views/LazyRowStack.h"
#include "Views/MainPopoverSizing.h"
#include "Views/PortListView.h"
#include "Views/PortRowView.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <memory>

Q_DECLARE_METATYPE(PopoverScreen)

// Renders every screen of the popover, and a sheet of the shared controls, to PNG files in the build
// folder's "screens" folder, over a desktop-like background, for a person to look at.
class TestScreenRendering : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AppDelegate> m_delegate;
    ContentView *m_content = nullptr;

    void save(const QImage &image, const QString &name) { QVERIFY(ScreenImage::save(image, name)); }

private Q_SLOTS:
    void init() {
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->applicationDidFinishLaunching();
        m_content = m_delegate->popover()->findChild<ContentView *>(QStringLiteral("contentView"));
        QVERIFY(m_content);
    }

    void cleanup() { m_delegate.reset(); }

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
            m_delegate->environmentStore()->add(screen.environment());
        PortScanner *scanner = m_delegate->portScanner();
        QSignalSpy scanning(scanner, &PortScanner::isScanningChanged);
        if (portsTab)
            m_content->setSelectedTab(AppTab::Ports);
        if (screen.kind() != PopoverScreen::Kind::List)
            m_content->navigate(screen, false);
        if (portsTab) {
            // Showing the tab scans the machine, whose listeners are not ours to fix: wait for the scan's
            // end and take the height for what it found.
            QTRY_VERIFY_WITH_TIMEOUT(scanning.count() >= 2 && !scanner->isScanning(), 20000);
            height = MainPopoverSizing::portsTabHeight(int(scanner->filteredPorts().size()));
        }
        QTRY_COMPARE(m_content->slideOffset(), 0.0);
        QTRY_COMPARE(m_delegate->popover()->height(), height);
        const QImage image = m_delegate->popover()->grab().toImage();
        QCOMPARE(image.size() / image.devicePixelRatio(), QSize(340, height));
        // The backdrop: black at 80 %, away from any content.
        const QColor corner = image.pixelColor(image.width() - 3, image.height() - 3);
        QVERIFY2(corner.red() < 60 && corner.green() < 60 && corner.blue() < 60, qPrintable(corner.name()));
        save(image, QString::fromLatin1(QTest::currentDataTag()));
        if (screen.kind() == PopoverScreen::Kind::Detail)
            m_delegate->environmentStore()->deleteEnvironment(screen.environment());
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
        EnvironmentStore *store = m_delegate->environmentStore();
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
        store->setRunning(member.id, qint32(QCoreApplication::applicationPid()));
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
        QTRY_COMPARE(m_delegate->popover()->height(), height);
        save(m_delegate->popover()->grab().toImage(), QString::fromLatin1(QTest::currentDataTag()));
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
        const QString prints =
            QStringLiteral("echo 'INF |  https://quick-brown-fox.trycloudflare.com  |' >&2\n"
                           "exec sleep 60");
        QTest::newRow("detail-running-menu")
            << prints << true << true << int(TunnelState::Kind::Idle) << false;
        QTest::newRow("detail-running-connecting") << QStringLiteral("exec sleep 60") << false << true
                                                   << int(TunnelState::Kind::Connecting) << false;
        QTest::newRow("detail-running-shared")
            << prints << false << true << int(TunnelState::Kind::Active) << false;
        QTest::newRow("detail-running-share-error")
            << QStringLiteral("exit 1") << false << true << int(TunnelState::Kind::Error) << false;
        QTest::newRow("detail-icon-editor")
            << QString() << false << false << int(TunnelState::Kind::Idle) << true;
    }

    // The detail screen of an environment in the editor "VS Code" on port 3000, with fake tunnel clients.
    void rendersTheDetailScreenStates() {
        QFETCH(QString, cloudflared);
        QFETCH(bool, bothClients);
        QFETCH(bool, running);
        QFETCH(int, tunnel);
        QFETCH(bool, editingIcon);
        const QString fakes = TestSandbox::makeFolder(QStringLiteral("fake bin ") + QTest::currentDataTag());
        TestSandbox::writeFile(QDir::homePath() + "/.zshrc", ("path=(\"" + fakes + "\" $path)\n").toUtf8());
        QStringList clients;
        if (!cloudflared.isEmpty())
            clients << QStringLiteral("cloudflared");
        if (bothClients)
            clients << QStringLiteral("tmole");
        for (const QString &client : clients) {
            const QString path = fakes + '/' + client;
            TestSandbox::writeFile(path, ("#!/bin/sh\n" + cloudflared + '\n').toUtf8());
            QFile::setPermissions(path,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        m_delegate.reset();
        init();
        TunnelManager *tunnels = m_delegate->tunnelManager();
        QTRY_COMPARE_WITH_TIMEOUT(tunnels->installedProviders().size(), clients.size(), 20000);

        DevEnvironment api;
        api.name = QStringLiteral("api");
        api.command = QStringLiteral("npm run dev");
        api.workingDirectory = QStringLiteral("/srv/api");
        api.ide = IDEType::VSCode;
        api.port = 3000;
        EnvironmentStore *store = m_delegate->environmentStore();
        store->add(api);
        if (running)
            store->setRunning(api.id, qint32(QCoreApplication::applicationPid()));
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
            QTest::qWait(200);
        }
        QCoreApplication::processEvents();
        save(m_delegate->popover()->grab().toImage(), QString::fromLatin1(QTest::currentDataTag()));
        FaviconService::shared().setFetchError(std::nullopt);
        tunnels->stopTunnel(api.id);
        store->deleteEnvironment(store->environments().first());
    }

    void rendersThePortsListWithRows() {
        const auto listener = ListenerProcess::start(portListenerPath(), {"4:127.0.0.1", "4:127.0.0.1"});
        QVERIFY(listener);
        PortScanner scanner;
        scanner.scan();
        QVERIFY(QTest::qWaitFor([&] { return !scanner.isScanning(); }, 20'000));
        PortListView view(&scanner, [](const PortInfo &) {});
        Colors::applyDarkPalette(&view);
        view.resize(340, 440);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::qWait(LazyRowStack::appearDuration + 100);
        const QList<QWidget *> rows = view.rows()->builtWidgets();
        QVERIFY(!rows.isEmpty());
        rows.first()->findChild<PortRowView *>()->setHovering(true);
        QTest::qWait(200);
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
        rowActions->addWidget(
            new RowAction(QStringLiteral("play.fill"), Colors::green(), QStringLiteral("Run"), {}));
        rowActions->addWidget(
            new RowAction(QStringLiteral("stop.fill"), Colors::red(), QStringLiteral("Stop"), {}));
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
        layout->addWidget(
            new ActionRow(QStringLiteral("play.fill"), Colors::green(), QStringLiteral("Run"), {}));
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
    }
};

TOLVIN_TEST_MAIN(TestScreenRendering)
#include "tst_ScreenRendering.moc"
