#include "AppFixture.h"
#include "BusyLoops.h"
#include "FileChooserStandIn.h"
#include "PanelSteps.h"
#include "RealFileChooser.h"
#include "RealSession.h"
#include "StatusNotifierHost.h"
#include "StepsOnceShown.h"

#include "App/AppDelegate.h"
#include "App/Popover.h"
#include "Platform/ForeignDialogWindow.h"
#include "Platform/OpenGLDriverGuard.h"
#include "Platform/WindowSystem.h"
#include "Services/EnvironmentStore.h"
#include "Views/ContentView.h"
#include "Views/FormMode.h"
#include "Views/PopoverScreen.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(PopoverScreen)
Q_DECLARE_METATYPE(RealSession::WindowManager)
Q_DECLARE_METATYPE(std::optional<RealFileChooser::Ending>)

namespace {

// Built once as it is and once with Qt's GTK platform theme loaded, as on GNOME or wherever
// QT_QPA_PLATFORMTHEME=gtk3: the theme backs a file dialog with one of GTK's own.
#ifdef TOLVIN_GTK_PLATFORM_THEME
constexpr bool withGtkTheme = true;
#else
constexpr bool withGtkTheme = false;
#endif

bool gtkThemeLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libqgtk3");
}

const QString folderTitle = QStringLiteral("Select the project directory");

using Ending = RealFileChooser::Ending;

} // namespace

// The file panels through the desktop's real file chooser (xdg-desktop-portal and its GTK back end) and
// through a portal the test plays, under a panel that hosts StatusNotifierItems over D-Bus.
class TestSessionFileChooser : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<StatusNotifierHost> m_panel;
    std::unique_ptr<AppFixture> m_app;

    Popover *popover() const { return m_app->popover(); }

    std::optional<StatusNotifierHost::Item> startUnderPanel() {
        return PanelSteps::startUnderPanel(*m_panel, *m_app);
    }

    // The popover shows again, active, with the keyboard.
    bool popoverIsBack() const {
        return RealSession::waitFor([this] {
            return popover()->isShown() && popover()->isVisible() &&
                   RealSession::inputFocus() == quint64(popover()->winId());
        });
    }

    // The chooser's window once it shows on top of every window, as the active one, with the keyboard,
    // the popover hidden; 0 when it never does.
    std::uint32_t chooserInFront(const QString &title) const {
        std::uint32_t window = 0;
        const QString parent = WindowSystem::portalWindowName(popover()->windowHandle());
        RealSession::waitFor(
            [&] {
                window = ForeignDialogWindow::find(parent, title);
                return window && RealFileChooser::topmostWindow() == window &&
                       RealSession::activeWindowId() == window && RealFileChooser::keyboardIsIn(window) &&
                       popover()->isShown() && !popover()->isVisible();
            },
            30'000);
        return RealFileChooser::topmostWindow() == window && RealFileChooser::keyboardIsIn(window) ? window
                                                                                                   : 0;
    }

    // The chooser's window while it shows; 0 while none does.
    std::uint32_t chooserWindow(const QString &title) const {
        return ForeignDialogWindow::find(WindowSystem::portalWindowName(popover()->windowHandle()), title);
    }

    bool chooserShows(const QString &title) const { return chooserWindow(title); }

    // Qt's own dialog, should one show after the chooser: noted, and dismissed so that the case goes on.
    static std::unique_ptr<StepsOnceShown> watchForQtsDialog(bool &shown) {
        return std::make_unique<StepsOnceShown>([] { return QApplication::activeModalWidget(); },
                                                [&shown] {
                                                    shown = true;
                                                    QApplication::activeModalWidget()->close();
                                                });
    }

    // The item's menu entry of that label.
    int menuEntry(const StatusNotifierHost::Item &item, const QString &label) {
        const std::optional<StatusNotifierHost::Menu> menu = m_panel->menu(item);
        if (!menu)
            return -1;
        for (const StatusNotifierHost::MenuEntry &entry : menu->entries) {
            if (entry.label == label)
                return entry.id;
        }
        return -1;
    }

private Q_SLOTS:
    void initTestCase() {
        OpenGLDriverGuard::endPlatformThemeGuard();
        // A machine without the theme's package fails here rather than testing without it.
        QCOMPARE(gtkThemeLoaded(), withGtkTheme);
    }

    void init() {
        m_panel = std::make_unique<StatusNotifierHost>();
        m_app = std::make_unique<AppFixture>();
        m_app->delegate()->setTrayHostWait(1h);
    }

    void cleanup() {
        RealSession::screenshotIfFailed();
        m_app.reset();
        m_panel.reset();
    }

    // The real chooser, driven as the user does: what the user chose is what the screen gets, in a folder
    // of its own as anywhere; ended without a choice, each way there is, it changes nothing, and no second
    // dialog follows (the portal answers Escape and the close button as it answers a failure, but the
    // chooser had shown). The window that had the keyboard before gets none of the keys, and the popover
    // is back, active, with the keyboard afterwards.
    void theRealChooserGivesWhatTheUserChose_data() {
        QTest::addColumn<PopoverScreen>("screen");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("saves");
        QTest::addColumn<QString>("typed");                // in the test's folder
        QTest::addColumn<std::optional<Ending>>("ending"); // without a choice
        QTest::addColumn<QString>("shows");                // empty or hidden without a choice
        QTest::addColumn<QString>("text");                 // %1: the test's folder
        QTest::addColumn<QString>("bundle"); // the file that holds the store's export afterwards
        const PopoverScreen form = PopoverScreen::form(FormMode::create());
        const PopoverScreen settings = PopoverScreen::settings();
        const std::optional<Ending> noEnding;
        QTest::newRow("browse two folders deep") << form << "browseButton" << folderTitle << false
                                                 << "deep1/deep2/" << noEnding << "directoryField"
                                                 << "%1/deep1/deep2" << QString();
        QTest::newRow("export into a subfolder")
            << settings << "exportRow"
            << "Save As" << true << "sub/e.json" << noEnding << "statusLine"
            << "Exported"
            << "sub/e.json";
        QTest::newRow("export into a subfolder without the suffix")
            << settings << "exportRow"
            << "Save As" << true << "sub/f" << noEnding << "statusLine"
            << "Exported"
            << "sub/f.json";
        QTest::newRow("import from a subfolder")
            << settings << "importRow"
            << "Open" << false << "sub/i.json" << noEnding << "statusLine"
            << "Imported"
            << "sub/i.json";
        QTest::newRow("Escape") << form << "browseButton" << folderTitle << false << QString()
                                << std::optional(Ending::Escape) << "directoryField" << QString()
                                << QString();
        QTest::newRow("close button")
            << form << "browseButton" << folderTitle << false << QString()
            << std::optional(Ending::CloseButton) << "directoryField" << QString() << QString();
        QTest::newRow("Cancel button")
            << form << "browseButton" << folderTitle << false << QString()
            << std::optional(Ending::CancelButton) << "directoryField" << QString() << QString();
        QTest::newRow("Escape from the export")
            << settings << "exportRow"
            << "Save As" << true << QString() << std::optional(Ending::Escape) << "statusLine" << QString()
            << QString();
    }

    void theRealChooserGivesWhatTheUserChose() {
        QFETCH(PopoverScreen, screen);
        QFETCH(QString, button);
        QFETCH(QString, title);
        QFETCH(bool, saves);
        QFETCH(QString, typed);
        QFETCH(std::optional<Ending>, ending);
        QFETCH(QString, shows);
        QFETCH(QString, text);
        QFETCH(QString, bundle);
        // In the home folder, where the chooser starts: the path is typed from there, each folder with a
        // letter of its own.
        static char run = 'a';
        const QString name = QString(QLatin1Char(run++));
        const QString folder = QDir::home().filePath(name);
        QVERIFY(QDir(folder).mkpath(QStringLiteral("deep1/deep2")));
        QVERIFY(QDir(folder).mkpath(QStringLiteral("sub")));
        TestSandbox::writeFile(
            folder + QStringLiteral("/sub/i.json"),
            TestSandbox::readFile(QStringLiteral(TOLVIN_FIXTURES_DIR "/store-text/bundle.json")));
        const QStringList home = QDir::home().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        RealFileChooser chooser;
        QVERIFY(chooser.isRunning());
        const RealSession::OtherWindow other = RealSession::startOtherWindow();
        QVERIFY(other.pid);
        const auto stopOther = qScopeGuard([&] { RealSession::stopProgram(other.pid); });
        const std::optional<StatusNotifierHost::Item> item = startUnderPanel();
        QVERIFY(item);
        bool inFront = false;
        bool ended = true;
        const StepsOnceShown answer([&] { return chooserShows(title); },
                                    [&] {
                                        inFront = chooserInFront(title);
                                        if (ending) {
                                            ended = chooser.end(*ending, chooserWindow(title));
                                            return;
                                        }
                                        // The path is typed again while the chooser stays: a folder that
                                        // has yet to load empties the field when it has.
                                        for (int attempt = 0; attempt < 5 && chooserShows(title); ++attempt) {
                                            // A save's name field has the keyboard; an open's location
                                            // field opens on Control+L.
                                            if (!saves)
                                                RealSession::key(Qt::Key_L, Qt::ControlModifier);
                                            RealSession::key(Qt::Key_A, Qt::ControlModifier);
                                            RealSession::type(name + u'/' + typed);
                                            // Takes what the field completed (the slash after a folder).
                                            RealSession::key(Qt::Key_Right);
                                            RealSession::key(Qt::Key_Return);
                                            RealSession::waitFor([&] { return !chooserShows(title); }, 3000);
                                        }
                                    });
        bool qtsDialogShown = false;
        const auto qtsDialog = watchForQtsDialog(qtsDialogShown);
        QVERIFY(PanelSteps::clickOnScreen(*m_panel, *m_app, *item, screen, button));
        QVERIFY(RealSession::waitFor([&] { return answer.done(); }, 60'000));
        QVERIFY(inFront);
        QVERIFY(ended);
        QVERIFY(!qtsDialogShown);
        QVERIFY(popoverIsBack());
        const QWidget *outcome = m_app->shownInPopover(shows);
        QCOMPARE(outcome ? outcome->property("text").toString() : QString(),
                 text.contains(u'%') ? text.arg(folder) : text);
        if (!bundle.isEmpty())
            QCOMPARE(TestSandbox::readFile(folder + u'/' + bundle), m_app->store()->exportJSON());
        QCOMPARE(QDir(folder + QStringLiteral("/sub")).entryList(QDir::Files).size(),
                 saves && !ending ? 2 : 1);
        QCOMPARE(QDir::home().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), home);
        QCOMPARE(TestSandbox::readFile(other.log), QByteArray("ready\n"));
    }

#ifndef TOLVIN_GTK_PLATFORM_THEME
    // Under window managers that keep a window of a program the user did not click behind the active one,
    // and under others that users run: the chooser comes up in front with the keyboard, each time, also when
    // the icon is clicked while it shows; after each way the user ends it the popover is back with the
    // keyboard, and no second dialog follows. Under busy loops, which slow every program of the session.
    void theChooserComesToTheFrontUnderEveryWindowManager_data() {
        QTest::addColumn<RealSession::WindowManager>("windowManager");
        QTest::newRow("metacity") << RealSession::WindowManager::Metacity;
        QTest::newRow("xfwm4") << RealSession::WindowManager::Xfwm4;
        QTest::newRow("fluxbox") << RealSession::WindowManager::Fluxbox;
        QTest::newRow("kwin") << RealSession::WindowManager::KWin;
    }

    void theChooserComesToTheFrontUnderEveryWindowManager() {
        QFETCH(RealSession::WindowManager, windowManager);
        RealSession::startWindowManager(windowManager);
        const auto openbox =
            qScopeGuard([] { RealSession::startWindowManager(RealSession::WindowManager::Openbox); });
        RealFileChooser chooser;
        QVERIFY(chooser.isRunning());
        const RealSession::OtherWindow other = RealSession::startOtherWindow();
        QVERIFY(other.pid);
        const auto stopOther = qScopeGuard([&] { RealSession::stopProgram(other.pid); });
        const BusyLoops busy;
        const std::optional<StatusNotifierHost::Item> item = startUnderPanel();
        QVERIFY(item);
        int time = 0;
        for (const Ending ending : {Ending::Escape, Ending::CloseButton, Ending::CancelButton}) {
            ++time;
            bool inFront = false;
            bool inFrontAfterTheIcon = true;
            bool ended = false;
            const StepsOnceShown answer([&] { return chooserShows(folderTitle); },
                                        [&] {
                                            inFront = chooserInFront(folderTitle);
                                            if (time == 2) {
                                                // The icon brings the chooser to the front; the popover
                                                // stays hidden.
                                                inFrontAfterTheIcon =
                                                    m_panel->activate(*item, PanelSteps::iconPoint) &&
                                                    chooserInFront(folderTitle);
                                            }
                                            ended = chooser.end(ending, chooserWindow(folderTitle));
                                        });
            bool qtsDialogShown = false;
            const auto qtsDialog = watchForQtsDialog(qtsDialogShown);
            if (time == 1)
                QVERIFY(PanelSteps::clickOnScreen(*m_panel, *m_app, *item,
                                                  PopoverScreen::form(FormMode::create()),
                                                  QStringLiteral("browseButton")));
            else
                RealSession::click(m_app->shownInPopover(QStringLiteral("browseButton")));
            QVERIFY(RealSession::waitFor([&] { return answer.done(); }, 60'000));
            QVERIFY2(inFront, qPrintable(QStringLiteral("chooser %1").arg(time)));
            QVERIFY(inFrontAfterTheIcon);
            QVERIFY2(ended && !qtsDialogShown, qPrintable(QStringLiteral("the end of chooser %1").arg(time)));
            QVERIFY2(popoverIsBack(), qPrintable(QStringLiteral("after chooser %1").arg(time)));
            RealSession::settle();
            QVERIFY(popoverIsBack());
        }
        QCOMPARE(m_app->shownInPopover(QStringLiteral("directoryField"))->property("text").toString(),
                 QString());
        QCOMPARE(TestSandbox::readFile(other.log), QByteArray("ready\n"));
    }
#endif

    // The request carries what the panel is set up for whatever theme Qt loaded, one file or folder at a
    // time; the answer is the portal's own: a save writes exactly the file chosen, or says it failed, and
    // a cancel that names a selection changes nothing.
    void theRequestAndTheAnswerAreThePortals_data() {
        QTest::addColumn<PopoverScreen>("screen");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("directory");
        QTest::addColumn<QString>("proposedName");
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<uint>("response");
        QTest::addColumn<QString>("chosen"); // in the test's folder
        QTest::addColumn<QString>("shows");
        QTest::addColumn<QString>("text"); // %1: the test's folder
        const PopoverScreen form = PopoverScreen::form(FormMode::create());
        const QStringList json{QStringLiteral("JSON: *.json")};
        QTest::newRow("browse") << form << "browseButton"
                                << "OpenFile" << true << QString() << QStringList() << 0u << "deep1/deep2"
                                << "directoryField"
                                << "%1/deep1/deep2";
        QTest::newRow("cancel naming a folder")
            << form << "browseButton"
            << "OpenFile" << true << QString() << QStringList() << 1u << "deep1/deep2"
            << "directoryField" << QString();
        QTest::newRow("export") << PopoverScreen::settings() << "exportRow"
                                << "SaveFile" << false << "environments.json" << json << 0u << "sub/e.json"
                                << "statusLine"
                                << "Exported";
        QTest::newRow("export into a folder that is gone")
            << PopoverScreen::settings() << "exportRow"
            << "SaveFile" << false << "environments.json" << json << 0u << "gone/e.json"
            << "statusLine"
            << "Export failed";
        QTest::newRow("import") << PopoverScreen::settings() << "importRow"
                                << "OpenFile" << false << QString() << json << 0u << "sub/i.json"
                                << "statusLine"
                                << "Imported";
    }

    void theRequestAndTheAnswerAreThePortals() {
        QFETCH(PopoverScreen, screen);
        QFETCH(QString, button);
        QFETCH(QString, method);
        QFETCH(bool, directory);
        QFETCH(QString, proposedName);
        QFETCH(QStringList, filters);
        QFETCH(uint, response);
        QFETCH(QString, chosen);
        QFETCH(QString, shows);
        QFETCH(QString, text);
        static int run = 0;
        const QString folder = TestSandbox::makeFolder(QStringLiteral("answers%1").arg(++run));
        QVERIFY(QDir(folder).mkpath(QStringLiteral("deep1/deep2")));
        QVERIFY(QDir(folder).mkpath(QStringLiteral("sub")));
        TestSandbox::writeFile(folder + QStringLiteral("/sub/i.json"), "[]");
        FileChooserStandIn chooser;
        chooser.response = response;
        chooser.path = folder + u'/' + chosen;
        const std::optional<StatusNotifierHost::Item> item = startUnderPanel();
        QVERIFY(item);
        QVERIFY(PanelSteps::clickOnScreen(*m_panel, *m_app, *item, screen, button));
        QVERIFY(RealSession::waitFor([&] { return chooser.calls.size() == 1; }));
        QVERIFY(popoverIsBack());
        const FileChooserStandIn::Call call = chooser.calls.constFirst();
        QCOMPARE(call.method, method);
        QCOMPARE(call.options.value(QStringLiteral("directory")).toBool(), directory);
        if (method == QLatin1String("OpenFile"))
            QCOMPARE(call.options.value(QStringLiteral("multiple")), QVariant(false));
        QCOMPARE(call.options.value(QStringLiteral("current_name")).toString(), proposedName);
        QCOMPARE(call.options.value(QStringLiteral("current_folder")).toByteArray(),
                 QFile::encodeName(QDir::homePath()) + '\0');
        QCOMPARE(FileChooserStandIn::filters(call.options), filters);
        QWidget *outcome = m_app->shownInPopover(shows);
        QVERIFY(outcome);
        QCOMPARE(outcome->property("text").toString(), text.contains(u'%') ? text.arg(folder) : text);
        if (method == QLatin1String("SaveFile")) {
            const bool written = text == QLatin1String("Exported");
            QCOMPARE(QFileInfo::exists(chooser.path), written);
            QVERIFY(!QFileInfo::exists(QDir::home().filePath(QFileInfo(chosen).fileName())));
        }
    }

    // A portal that answers that its chooser ended otherwise than by a choice or its Cancel without ever
    // showing it (as it answers when it fails), or leaves the bus while its chooser is open, leaves the
    // choice to Qt's own dialog, made of Qt's widgets whatever the theme and without a GL driver; what
    // the user chooses there is what the form gets.
    void aFailingPortalLeavesItToQtsOwnDialog_data() {
        QTest::addColumn<bool>("leavesTheBus");
        QTest::newRow("ended otherwise, never shown") << false;
        QTest::newRow("portal leaves the bus") << true;
    }

    void aFailingPortalLeavesItToQtsOwnDialog() {
        QFETCH(bool, leavesTheBus);
        const QString folder = TestSandbox::makeFolder(QStringLiteral("qt-dialog-%1").arg(leavesTheBus));
        QVERIFY(QDir(folder).mkpath(QStringLiteral("picked")));
        FileChooserStandIn chooser;
        chooser.response = 2;
        chooser.leavesTheBus = leavesTheBus;
        bool shownAsQtsOwn = false;
        QStringList glDrivers{QStringLiteral("none looked for")};
        const StepsOnceShown answer(
            [] {
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                return dialog && dialog->isVisible() && dialog->isActiveWindow();
            },
            [&] {
                auto *name =
                    QApplication::activeModalWidget()->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                shownAsQtsOwn =
                    name && name->isVisible() && !popover()->isVisible() && chooser.calls.size() == 1;
                // GTK, which the theme brings, links the small Wayland EGL shim itself: the driver is what
                // must stay out.
                glDrivers = RealSession::mappedGLDrivers().filter(
                    QRegularExpression(QStringLiteral("^(?!libwayland-egl)")));
                RealSession::type(folder + QStringLiteral("/picked"));
                RealSession::key(Qt::Key_Return);
            });
        const std::optional<StatusNotifierHost::Item> item = startUnderPanel();
        QVERIFY(item);
        QVERIFY(PanelSteps::clickOnScreen(*m_panel, *m_app, *item, PopoverScreen::form(FormMode::create()),
                                          QStringLiteral("browseButton")));
        QVERIFY(RealSession::waitFor([&] { return answer.done(); }));
        QVERIFY(shownAsQtsOwn);
        QCOMPARE(glDrivers.join(u' '), QString());
        QVERIFY(popoverIsBack());
        QCOMPARE(m_app->shownInPopover(QStringLiteral("directoryField"))->property("text").toString(),
                 folder + QStringLiteral("/picked"));
    }

    // While a panel runs, the icon, the menu's Settings and another panel bring it to the front instead of
    // showing the popover or a second chooser; once it is answered the popover is back and the icon
    // toggles it as before.
    void whileAPanelRunsTheIconAndTheMenuBringItToTheFront() {
        const QString folder = TestSandbox::makeFolder(QStringLiteral("while-open"));
        FileChooserStandIn chooser;
        chooser.path = folder;
        std::optional<StatusNotifierHost::Item> item;
        bool popoverStayedHidden = false;
        bool secondPanelRan = false;
        chooser.whileOpen = [&] {
            const bool activated = m_panel->activate(*item, PanelSteps::iconPoint);
            const bool chosen = m_panel->clickMenuEntry(*item, menuEntry(*item, QStringLiteral("Settings")));
            QFileDialog second;
            m_app->delegate()->runModalPanel(
                &second, [&](QFileDialog *) { secondPanelRan = true; },
                [&](int, const QString &) { secondPanelRan = true; });
            RealSession::settle();
            popoverStayedHidden = activated && chosen && popover()->isShown() && !popover()->isVisible() &&
                                  m_app->content()->screen().kind() == PopoverScreen::Kind::Form;
        };
        item = startUnderPanel();
        QVERIFY(item);
        QVERIFY(PanelSteps::clickOnScreen(*m_panel, *m_app, *item, PopoverScreen::form(FormMode::create()),
                                          QStringLiteral("browseButton")));
        QVERIFY(popoverIsBack());
        QVERIFY(popoverStayedHidden);
        QVERIFY(!secondPanelRan);
        QCOMPARE(chooser.calls.size(), 1);
        QCOMPARE(m_app->shownInPopover(QStringLiteral("directoryField"))->property("text").toString(),
                 folder);
        RealSession::settle();
        QVERIFY(m_panel->activate(*item, PanelSteps::iconPoint));
        QVERIFY(RealSession::waitFor([this] { return !popover()->isShown() && !popover()->isVisible(); }));
        QVERIFY(!PanelSteps::openByClickOnIcon(*m_panel, *m_app, *item).isNull());
    }
};

namespace {
void startSession() {
    TestSandbox::require();
    RealSession::start({.trayHost = false, .windowManager = true, .sessionBus = true});
    if (withGtkTheme)
        qputenv("QT_QPA_PLATFORMTHEME", "gtk3");
    // As the application's start does.
    OpenGLDriverGuard::keepOutOfPlatformTheme();
}
} // namespace

QTEST_MAIN_WRAPPER(TestSessionFileChooser, startSession(); QTEST_MAIN_SETUP())
#include "tst_SessionFileChooser.moc"
