#include "AnimationClock.h"
#include "AppFixture.h"
#include "DesktopPortal.h"
#include "DragSource.h"
#include "FakePanel.h"
#include "FileChooserStandIn.h"
#include "GlyphContrast.h"
#include "PanelSteps.h"
#include "RealSession.h"
#include "StatusNotifierHost.h"
#include "TrayMenu.h"

#include "App/AppDelegate.h"
#include "App/DropIndicatorPanel.h"
#include "App/DropIndicatorView.h"
#include "App/Popover.h"
#include "Views/ContentView.h"
#include "Views/FormMode.h"
#include "Views/Helpers/WindowTitleBar.h"
#include "Views/PopoverScreen.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QScopeGuard>
#include <QScreen>
#include <QSystemTrayIcon>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(PopoverScreen)

char *toString(const StatusNotifierHost::MenuEntry &entry) {
    return QTest::toString(QStringLiteral("%1 \"%2\" %3%4%5")
                               .arg(entry.id)
                               .arg(entry.label, entry.type,
                                    entry.enabled ? QString() : QStringLiteral(" disabled"),
                                    entry.visible ? QString() : QStringLiteral(" hidden")));
}

namespace {
enum class Glyph { Light, Dark, LightWithDarkLines };

// What the 22 px image is drawn in: its opaque pixels light, dark, or both.
std::optional<Glyph> glyphOf(const QList<QImage> &pixmaps) {
    const auto found =
        std::find_if(pixmaps.begin(), pixmaps.end(), [](const QImage &image) { return image.width() == 22; });
    if (found == pixmaps.end())
        return std::nullopt;
    int light = 0;
    int dark = 0;
    for (int y = 0; y < found->height(); ++y) {
        for (int x = 0; x < found->width(); ++x) {
            const QRgb pixel = found->pixel(x, y);
            if (qAlpha(pixel) == 255)
                ++(GlyphContrast::luma(QColor(pixel)) > 128 ? light : dark);
        }
    }
    if (light > 0 && dark > 0)
        return Glyph::LightWithDarkLines;
    if (light > 0)
        return Glyph::Light;
    if (dark > 0)
        return Glyph::Dark;
    return std::nullopt;
}

} // namespace

// The application under a panel that hosts StatusNotifierItems over D-Bus, the panel played by the test on
// a private session bus.
class TestSessionTray : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<StatusNotifierHost> m_panel;
    std::unique_ptr<AppFixture> m_app;

    Popover *popover() const { return m_app->popover(); }

    static constexpr QPoint iconPoint = PanelSteps::iconPoint;

    QPoint openByClickOnIcon(const StatusNotifierHost::Item &item) {
        return PanelSteps::openByClickOnIcon(*m_panel, *m_app, item);
    }

    std::optional<StatusNotifierHost::Item> startUnderPanel() {
        return PanelSteps::startUnderPanel(*m_panel, *m_app);
    }

    bool clickOnScreen(const StatusNotifierHost::Item &item, const PopoverScreen &screen,
                       const QString &name) {
        return PanelSteps::clickOnScreen(*m_panel, *m_app, item, screen, name);
    }

private Q_SLOTS:
    void init() {
        m_panel = std::make_unique<StatusNotifierHost>();
        m_app = std::make_unique<AppFixture>();
        // No case here waits for the fallback by accident.
        m_app->delegate()->setTrayHostWait(1h);
    }

    void cleanup() {
        RealSession::screenshotIfFailed();
        AppDelegate::setPanelFactory({});
        if (QWidget *menu = QApplication::activePopupWidget(); menu && menu != popover())
            menu->close();
        m_app.reset();
        m_panel.reset();
    }

    // At login the application may start before the panel: it shows nothing until the panel is there,
    // then only its icon.
    void itemRegistersWithAPanelThatComesFirstOrLater_data() {
        QTest::addColumn<bool>("panelFirst");
        // First of all cases: Qt settles on a kind of tray icon for the whole process the first time
        // one is made or asked about, so only a first case shows whether that happened too early.
        QTest::newRow("application first") << false;
        QTest::newRow("panel first") << true;
    }

    void itemRegistersWithAPanelThatComesFirstOrLater() {
        QFETCH(bool, panelFirst);
        if (panelFirst)
            m_panel->appear();
        m_app->start();
        if (!panelFirst) {
            RealSession::settle();
            QVERIFY(m_app->delegate()->statusBarItem() == nullptr);
            QVERIFY(!RealSession::anyWindowShows());
            m_panel->appear();
        }
        QVERIFY(m_panel->waitForItem());
        QCOMPARE(m_panel->items().size(), 1);
        QVERIFY(m_app->delegate()->statusBarItem() != nullptr);
        QCOMPARE(popover()->mode(), Popover::Mode::Popup);
        QVERIFY(!popover()->isShown());
        QVERIFY(!RealSession::anyWindowShows());
        QCOMPARE(m_panel->property(m_panel->items().constFirst(), QStringLiteral("Status")).toString(),
                 QStringLiteral("Active"));
    }

    void withoutAPanelTheWindowComesAfterTheWaitAndGoesWithThePanel() {
        const auto runPanel = [this](PanelScript *script) {
            FakePanel panel(script);
            int response = -1;
            m_app->delegate()->runModalPanel(
                &panel, [](QFileDialog *) {}, [&](int answer, const QString &) { response = answer; });
            return response;
        };
        QVERIFY(RealSession::startWaitingForATray(*m_app));
        // Nowhere to show yet: no file panel either.
        PanelScript early;
        QCOMPARE(runPanel(&early), -1);
        QVERIFY(!early.ran);

        QVERIFY(RealSession::endTheWaitForATray(*m_app));
        // The window manager frames it: no title bar of its own besides.
        const auto *titleBar = popover()->findChild<WindowTitleBar *>();
        QVERIFY(!titleBar || titleBar->isHidden());
        QCOMPARE(popover()->size(), popover()->contentSize().toSize());
        QVERIFY(m_panel->items().isEmpty());
        // The window is usable: its file panels run.
        PanelScript script;
        QCOMPARE(runPanel(&script), int(QDialog::Accepted));
        QVERIFY(script.ran);
        QVERIFY(m_app->popoverIsOpen());

        m_panel->appear();
        QVERIFY(m_panel->waitForItem());
        QVERIFY(RealSession::waitFor([this] { return !popover()->isVisible(); }));
        QVERIFY(!popover()->isShown());
        QCOMPARE(popover()->mode(), Popover::Mode::Popup);
        QVERIFY(!RealSession::anyWindowShows());
    }

    // The panel asks for the menu (AboutToShow) just before it shows it; a menu that changes its layout
    // then is not shown by some panels. GNOME Shell's host shows the menu on a click, so there the menu
    // leads to the popover too; it is built once for the host, also for a host that comes later.
    void menuFitsTheHostAndKeepsItsLayoutWhenAboutToShow_data() {
        QTest::addColumn<StatusNotifierHost::Shell>("shell");
        QTest::addColumn<bool>("panelFirst");
        QTest::newRow("panel") << StatusNotifierHost::Shell::None << true;
        QTest::newRow("GNOME Shell") << StatusNotifierHost::Shell::Gnome << true;
        QTest::newRow("GNOME Shell after the application") << StatusNotifierHost::Shell::Gnome << false;
    }

    void menuFitsTheHostAndKeepsItsLayoutWhenAboutToShow() {
        QFETCH(StatusNotifierHost::Shell, shell);
        QFETCH(bool, panelFirst);
        if (panelFirst)
            m_panel->appear(shell);
        m_app->start();
        if (!panelFirst) {
            RealSession::settle();
            m_panel->appear(shell);
        }
        const std::optional<StatusNotifierHost::Item> started = m_panel->waitForItem();
        QVERIFY(started);
        const StatusNotifierHost::Item item = *started;
        const std::optional<StatusNotifierHost::Menu> before = m_panel->menu(item);
        QVERIFY(before);
        const QList<StatusNotifierHost::MenuEntry> entries = before->entries;
        for (const StatusNotifierHost::MenuEntry &entry : entries)
            QVERIFY(entry.enabled && entry.visible);
        QCOMPARE(TrayMenu::labels(*before), TrayMenu::expectedLabels(shell));

        for (int time = 0; time < 3; ++time) {
            QCOMPARE(m_panel->aboutToShow(item, 0), std::optional<bool>(false));
            const std::optional<StatusNotifierHost::Menu> after = m_panel->menu(item);
            QVERIFY(after);
            QCOMPARE(after->revision, before->revision);
            QCOMPARE(after->entries, entries);
        }
        RealSession::settle();
        QCOMPARE(m_panel->layoutUpdates(), 0);
    }

    // An item chosen from the panel's menu opens the popover where a click on the icon does, not where
    // the pointer is by then (on the item, below the icon), on the item's screen.
    void menuItemOpensThePopoverUnderTheIcon_data() { TrayMenu::addItemsThatOpenThePopover(); }

    void menuItemOpensThePopoverUnderTheIcon() {
        QFETCH(StatusNotifierHost::Shell, shell);
        QFETCH(QString, label);
        QFETCH(PopoverScreen::Kind, screen);
        AnimationClock clock;
        m_panel->appear(shell);
        m_app->start();
        const std::optional<StatusNotifierHost::Item> started = m_panel->waitForItem();
        QVERIFY(started);
        const StatusNotifierHost::Item item = *started;
        const QPoint popoverUnderIcon = openByClickOnIcon(item);
        QVERIFY(!popoverUnderIcon.isNull());
        // Left on another screen than the item's.
        m_app->content()->navigate(
            screen == PopoverScreen::Kind::List ? PopoverScreen::settings() : PopoverScreen::list(), false);
        clock.step(1000);
        RealSession::click(QPoint(100, 600));
        QVERIFY(RealSession::waitFor([this] { return m_app->popoverIsClosed(); }));

        // The click on the icon that opens the menu, then the pointer goes down to the item.
        RealSession::moveTo(iconPoint);
        RealSession::settle();
        QCOMPARE(m_panel->aboutToShow(item, 0), std::optional<bool>(false));
        const std::optional<StatusNotifierHost::Menu> menu = m_panel->menu(item);
        QVERIFY(menu);
        const auto entry =
            std::find_if(menu->entries.begin(), menu->entries.end(),
                         [&](const StatusNotifierHost::MenuEntry &e) { return e.label == label; });
        QVERIFY(entry != menu->entries.end());
        RealSession::moveTo(iconPoint + QPoint(0, 20 + 22 * int(entry - menu->entries.begin())));
        RealSession::settle();
        QVERIFY(m_panel->clickMenuEntry(item, entry->id));
        QVERIFY(RealSession::waitFor([this] { return m_app->popoverIsOpen(); }));
        QCOMPARE(popover()->pos(), popoverUnderIcon);
        QCOMPARE(m_app->content()->screen().kind(), screen);
        clock.step(1000);
        RealSession::settle();
        QCOMPARE(m_app->content()->slideOffset(), 0.0);
        RealSession::screenshot(QStringLiteral("tray-menu-") + label.toLower().replace(' ', '-'));
    }

    // A click on the icon while the popover is open reaches the panel, which shows its menu or activates
    // the icon itself: a right press closes the popover, a left one leaves that to the panel's activation
    // that follows it, and the application shows no menu of its own. The clock stands still: no time
    // after the close decides. The menu the panel then shows opens the popover under the icon on the
    // screen chosen.
    void clickOnTheIconWhileOpenIsThePanels_data() {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QPoint>("offset");
        QTest::newRow("right click on the icon") << Qt::RightButton << QPoint(6, -6);
        QTest::newRow("right click beside the icon") << Qt::RightButton << QPoint(-60, -6);
        QTest::newRow("left click on the icon, then the panel's activation")
            << Qt::LeftButton << QPoint(6, -6);
    }

    void clickOnTheIconWhileOpenIsThePanels() {
        QFETCH(Qt::MouseButton, button);
        QFETCH(QPoint, offset);
        const std::optional<StatusNotifierHost::Item> started = startUnderPanel();
        QVERIFY(started);
        const QPoint popoverUnderIcon = openByClickOnIcon(*started);
        QVERIFY(!popoverUnderIcon.isNull());
        const QPoint press = iconPoint + offset;
        RealSession::click(press, button);
        if (button == Qt::LeftButton) {
            QVERIFY(m_app->popoverIsOpen());
            QVERIFY(m_panel->activate(*started, press));
        }
        QVERIFY(RealSession::waitFor([this] { return m_app->popoverIsClosed(); }));
        RealSession::settle();
        QVERIFY(!popover()->isShown());
        QVERIFY(!RealSession::anyWindowShows());

        RealSession::moveTo(iconPoint);
        RealSession::settle();
        QCOMPARE(m_panel->aboutToShow(*started, 0), std::optional<bool>(false));
        const std::optional<StatusNotifierHost::Menu> menu = m_panel->menu(*started);
        QVERIFY(menu);
        const auto settings =
            std::find_if(menu->entries.begin(), menu->entries.end(),
                         [](const StatusNotifierHost::MenuEntry &e) { return e.label == "Settings"; });
        QVERIFY(settings != menu->entries.end());
        QVERIFY(m_panel->clickMenuEntry(*started, settings->id));
        QVERIFY(RealSession::waitFor([this] { return m_app->popoverIsOpen(); }));
        QCOMPARE(m_app->content()->screen().kind(), PopoverScreen::Kind::Settings);
        QCOMPARE(popover()->pos(), popoverUnderIcon);
    }

    // Another program's window: a click on it while the popover is open reaches it and closes the
    // popover, and the panel's next click on the icon opens the popover again at once (the clock stands
    // still).
    void aClickOnAnotherProgramReachesIt() {
        const RealSession::OtherWindow other = RealSession::startOtherWindow();
        QVERIFY(other.pid);
        const auto stopOther = qScopeGuard([&] { RealSession::stopProgram(other.pid); });
        const std::optional<StatusNotifierHost::Item> started = startUnderPanel();
        QVERIFY(started);
        QVERIFY(!openByClickOnIcon(*started).isNull());
        RealSession::click(RealSession::otherWindowArea.center());
        QVERIFY(RealSession::waitFor([&] { return TestSandbox::readFile(other.log) == "ready\nclick 1\n"; }));
        QVERIFY(RealSession::waitFor([this] { return m_app->popoverIsClosed(); }));
        QVERIFY(!openByClickOnIcon(*started).isNull());
    }

    // A folder dropped on the bubble opens the popover before the panel ever told of a click on the icon,
    // so nothing tells where the icon is. A left click on it then closes the popover, its press and the
    // panel's activation together, and the next click opens it again (the clock stands still).
    void theIconClosesThePopoverADropOpened() {
        const std::optional<StatusNotifierHost::Item> started = startUnderPanel();
        QVERIFY(started);
        DragSource drag({QStringLiteral("FOLDER")});
        QVERIFY(drag.started());
        const QPoint middle(640, 400);
        RealSession::moveTo(drag.centre());
        RealSession::settle();
        RealSession::press();
        DragSource::glide(drag.centre(), middle);
        QVERIFY(RealSession::waitFor(AppFixture::dropIndicatorShown));
        const QPoint bubble = AppFixture::dropIndicatorPanel()->geometry().center() + QPoint(0, 4);
        DragSource::glide(middle, bubble);
        QVERIFY(DragSource::reach(bubble,
                                  [] { return AppFixture::dropIndicatorPanel()->dropView()->isHovering(); }));
        RealSession::settle();
        RealSession::release();
        QCOMPARE(drag.finished(), QStringLiteral("copy"));
        QVERIFY(RealSession::waitFor([this] { return m_app->popoverIsOpen(); }));

        RealSession::click(iconPoint);
        QVERIFY(m_panel->activate(*started, iconPoint));
        RealSession::settle();
        QVERIFY(!popover()->isShown());
        QVERIFY(!RealSession::anyWindowShows());
        for (const bool open : {true, false}) {
            RealSession::click(iconPoint);
            QVERIFY(m_panel->activate(*started, iconPoint));
            QVERIFY(RealSession::waitFor([&] { return popover()->isShown() == open; }));
        }
    }

    // GNOME Shell's host shows the menu on the first click of a double click and activates the icon on
    // the second.
    void activateOpensThePopover_data() {
        QTest::addColumn<bool>("gnomeShell");
        QTest::newRow("panel's click") << false;
        QTest::newRow("GNOME Shell's double click") << true;
    }

    void activateOpensThePopover() {
        QFETCH(bool, gnomeShell);
        m_panel->appear(gnomeShell ? StatusNotifierHost::Shell::Gnome : StatusNotifierHost::Shell::None);
        m_app->start();
        const std::optional<StatusNotifierHost::Item> started = m_panel->waitForItem();
        QVERIFY(started);
        const StatusNotifierHost::Item item = *started;
        QVERIFY(!popover()->isShown());
        if (gnomeShell)
            QCOMPARE(m_panel->aboutToShow(item, 0), std::optional<bool>(false));
        QVERIFY(m_panel->activate(item, QPoint(1200, 10)));
        QVERIFY(RealSession::waitFor([this] { return m_app->popoverIsOpen(); }));
        QCOMPARE(popover()->mode(), Popover::Mode::Popup);
        RealSession::screenshot(QStringLiteral("tray-activated-") + (gnomeShell ? "gnome" : "panel"));
    }

    // With no colour scheme published the glyph reads on a dark and on a light panel alike.
    void iconReadsOnDarkAndLightPanels_data() {
        QTest::addColumn<QColor>("panel");
        QTest::newRow("dark panel") << QColor(0x35, 0x35, 0x35);
        QTest::newRow("light panel") << QColor(0xd6, 0xd6, 0xd6);
    }

    void iconReadsOnDarkAndLightPanels() {
        QFETCH(QColor, panel);
        const std::optional<StatusNotifierHost::Item> started = startUnderPanel();
        QVERIFY(started);
        const StatusNotifierHost::Item item = *started;
        const QList<QImage> pixmaps = m_panel->iconPixmaps(item);
        QVERIFY(!pixmaps.isEmpty());
        QVERIFY(std::any_of(pixmaps.begin(), pixmaps.end(),
                            [](const QImage &image) { return image.width() == 22; }));
        for (const QImage &pixmap : pixmaps) {
            const int contrast = GlyphContrast::readableContrast(pixmap, panel);
            QVERIFY2(contrast >= 100,
                     qPrintable(QStringLiteral("%1 px: %2 apart").arg(pixmap.width()).arg(contrast)));
        }
    }

    // The file panels are the desktop's chooser, asked through its portal for a folder, a file to import
    // or where to export, with the popover's window as the parent. While the chooser is open the popover
    // is hidden and stays open, also on a click on another window; it comes back with the answer.
    void filePanelsAreTheDesktopsChooser_data() {
        QTest::addColumn<PopoverScreen>("screen");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("directory");
        QTest::addColumn<QString>("proposedName");
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("shows");
        QTest::addColumn<QString>("text");
        const QStringList json{QStringLiteral("JSON: *.json")};
        QTest::newRow("project folder")
            << PopoverScreen::form(FormMode::create()) << "browseButton"
            << "OpenFile"
            << "Select the project directory" << true << QString() << QStringList() << "project"
            << "directoryField"
            << "project";
        QTest::newRow("export") << PopoverScreen::settings() << "exportRow"
                                << "SaveFile"
                                << "Save As" << false << "environments.json" << json << "backup.json"
                                << "statusLine"
                                << "Exported";
        QTest::newRow("import") << PopoverScreen::settings() << "importRow"
                                << "OpenFile"
                                << "Open" << false << QString() << json << "import.json"
                                << "statusLine"
                                << "Imported";
    }

    void filePanelsAreTheDesktopsChooser() {
        QFETCH(PopoverScreen, screen);
        QFETCH(QString, button);
        QFETCH(QString, method);
        QFETCH(QString, title);
        QFETCH(bool, directory);
        QFETCH(QString, proposedName);
        QFETCH(QStringList, filters);
        QFETCH(QString, chosen);
        QFETCH(QString, shows);
        QFETCH(QString, text);
        const QString folder = TestSandbox::makeFolder(QStringLiteral("chosen"));
        const QString chosenPath = folder + u'/' + chosen;
        QVERIFY(QDir(folder).mkpath(QStringLiteral("project")));
        TestSandbox::writeFile(folder + QStringLiteral("/import.json"), "[]");
        if (text == QLatin1String("project"))
            text = chosenPath;
        PanelScript qtDialog;
        AppDelegate::setPanelFactory([&] { return std::make_unique<FakePanel>(&qtDialog); });
        const RealSession::OtherWindow other = RealSession::startOtherWindow();
        QVERIFY(other.pid);
        const auto stopOther = qScopeGuard([&] { RealSession::stopProgram(other.pid); });
        FileChooserStandIn chooser;
        chooser.path = chosenPath;
        bool hiddenAndOpen = false;
        bool clickArrived = false;
        chooser.whileOpen = [&] {
            hiddenAndOpen = popover()->isShown() && !popover()->isVisible();
            RealSession::click(RealSession::otherWindowArea.center());
            clickArrived =
                RealSession::waitFor([&] { return TestSandbox::readFile(other.log) == "ready\nclick 1\n"; });
            RealSession::settle();
        };
        const std::optional<StatusNotifierHost::Item> item = startUnderPanel();
        QVERIFY(item);
        QVERIFY(clickOnScreen(*item, screen, button));
        QVERIFY(RealSession::waitFor([&] { return chooser.calls.size() == 1; }));
        const FileChooserStandIn::Call call = chooser.calls.constFirst();
        QCOMPARE(call.method, method);
        QCOMPARE(call.title, title);
        QCOMPARE(call.parentWindow, QStringLiteral("x11:") + QString::number(popover()->winId(), 16));
        QCOMPARE(call.options.value(QStringLiteral("directory")).toBool(), directory);
        QCOMPARE(call.options.value(QStringLiteral("modal")).toBool(), true);
        QCOMPARE(call.options.value(QStringLiteral("current_name")).toString(), proposedName);
        QCOMPARE(call.options.value(QStringLiteral("current_folder")).toByteArray(),
                 QFile::encodeName(QDir::homePath()) + '\0');
        QCOMPARE(FileChooserStandIn::filters(call.options), filters);

        QVERIFY(RealSession::waitFor([this] { return m_app->popoverIsOpen(); }));
        QVERIFY(hiddenAndOpen);
        QVERIFY(clickArrived);
        QVERIFY(!qtDialog.ran);
        QWidget *outcome = m_app->shownInPopover(shows);
        QVERIFY(outcome);
        QCOMPARE(outcome->property("text").toString(), text);
        if (method == QLatin1String("SaveFile"))
            QVERIFY(!TestSandbox::readFile(chosenPath).isEmpty());
        RealSession::settle();
        QVERIFY(m_app->popoverIsOpen());
    }

    // A chooser the user cancels leaves the field as it was; where no portal answers, Qt's own dialog
    // shows in its place.
    void aCancelledChooserChangesNothingAndWithoutAPortalQtsDialogShows_data() {
        QTest::addColumn<bool>("portal");
        QTest::addColumn<bool>("qtDialogRuns");
        QTest::addColumn<QString>("field");
        QTest::newRow("cancelled") << true << false << QString();
        QTest::newRow("no portal") << false << true << "/srv/from-qt-dialog";
    }

    void aCancelledChooserChangesNothingAndWithoutAPortalQtsDialogShows() {
        QFETCH(bool, portal);
        QFETCH(bool, qtDialogRuns);
        QFETCH(QString, field);
        PanelScript qtDialog;
        qtDialog.path = QStringLiteral("/srv/from-qt-dialog");
        AppDelegate::setPanelFactory([&] { return std::make_unique<FakePanel>(&qtDialog); });
        std::unique_ptr<FileChooserStandIn> chooser;
        if (portal) {
            chooser = std::make_unique<FileChooserStandIn>();
            chooser->response = 1;
        }
        const std::optional<StatusNotifierHost::Item> item = startUnderPanel();
        QVERIFY(item);
        QVERIFY(
            clickOnScreen(*item, PopoverScreen::form(FormMode::create()), QStringLiteral("browseButton")));
        QVERIFY(
            RealSession::waitFor([&] { return (chooser && chooser->calls.size() == 1) || qtDialog.ran; }));
        QVERIFY(RealSession::waitFor([this] { return m_app->popoverIsOpen(); }));
        RealSession::settle();
        QCOMPARE(qtDialog.ran, qtDialogRuns);
        QCOMPARE(m_app->shownInPopover(QStringLiteral("directoryField"))->property("text").toString(), field);
    }

    void iconFollowsThePortalsColourScheme() {
        DesktopPortal portal(1);
        const std::optional<StatusNotifierHost::Item> started = startUnderPanel();
        QVERIFY(started);
        const StatusNotifierHost::Item item = *started;
        const auto drawnAs = [&](Glyph glyph) {
            return RealSession::waitFor([&] { return glyphOf(m_panel->iconPixmaps(item)) == glyph; });
        };
        QVERIFY(drawnAs(Glyph::Light));
        portal.setColorScheme(2);
        QVERIFY(drawnAs(Glyph::Dark));
        portal.setColorScheme(0);
        QVERIFY(drawnAs(Glyph::LightWithDarkLines));
    }
};

TOLVIN_SESSION_TEST_MAIN(TestSessionTray, RealSession::Options{.trayHost = false, .sessionBus = true})
#include "tst_SessionTray.moc"
