#include "AnimationClock.h"
#include "AppFixture.h"
#include "FileChooserStandIn.h"
#include "RealSession.h"
#include "StatusNotifierHost.h"
#include "StepsOnceShown.h"
#include "TrayMenu.h"
#include "WaylandProtocolLog.h"
#include "WaylandScreen.h"

#include "App/AppDelegate.h"
#include "App/Popover.h"
#include "Views/BackgroundModifier.h"
#include "Views/ContentView.h"
#include "Views/EnvironmentRowView.h"
#include "Views/Helpers/WindowTitleBar.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sys/wait.h>

using namespace std::chrono_literals;

using namespace WaylandScreen;

// The application in a Wayland session: weston in the session's X server, the application on Qt's
// Wayland plugin, and a panel that hosts StatusNotifierItems, played by the test on a private session bus.
// The compositor places every window, so the popover is found on the screen by what its opening changed.
class TestSessionWayland : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<StatusNotifierHost> m_panel;
    std::unique_ptr<AppFixture> m_app;
    pid_t m_client = 0;
    std::optional<StatusNotifierHost::Item> m_programItem;
    RealSession::Compositor m_kwin;
    pid_t m_page = 0;

    static constexpr QPoint iconPoint{1200, 10};

    Popover *popover() const { return m_app->popover(); }

    bool popoverIsActive() const { return m_app->popoverIsOpen() && popover()->isActiveWindow(); }

    std::optional<StatusNotifierHost::Item> startUnderPanel(StatusNotifierHost::Shell shell = {}) {
        m_panel->appear(shell);
        m_app->start();
        return m_panel->waitForItem();
    }

    // The panel's click on the icon, after a close that no press on the icon may have made, opens the
    // popover, active; gives where it shows on the screen (outside an area left out), or an empty area
    // when it does not show whole.
    QRect openByActivate(const StatusNotifierHost::Item &item, const QRect &leftOut = {}) {
        const QImage before = RealSession::grabScreen();
        if (!m_panel->activate(item, iconPoint) ||
            !RealSession::waitFor([this] { return popoverIsActive(); }))
            return {};
        return waitForArea(before, popover()->size(), leftOut);
    }

    // Starts the program itself under the panel, a client of the session's compositor or of the one on
    // the socket given, and opens its popover from the icon; gives the log of the requests it makes to
    // the compositor, or nothing when the icon did not come or answer.
    QString startProgramAndOpenPopover(const QString &compositor = {}) {
        const QString log =
            TestSandbox::makeFolder(QStringLiteral("program")) + QStringLiteral("/wayland.log");
        m_panel->appear();
        m_client = RealSession::startProgram(
            {"sh", "-c",
             "WAYLAND_DISPLAY=\"${2:-$WAYLAND_DISPLAY}\" WAYLAND_DEBUG=client exec \"$0\" 2>\"$1\"",
             TOLVIN_APP, log.toStdString(), compositor.toStdString()});
        m_programItem = m_panel->waitForItem();
        return m_programItem && m_panel->activate(*m_programItem, iconPoint) ? log : QString();
    }

    // Starts KWin as the compositor of the programs the case starts, its output at a scale; false when it
    // cannot start, which skips the case, or fails it where the set-up installs KWin (CI).
    bool startKWin(int scale = 1) {
        m_kwin = RealSession::startKWin(scale);
        if (!m_kwin.socket.isEmpty())
            return true;
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            QTest::qFail("KWin cannot start, though the set-up installs it", __FILE__, __LINE__);
        else
            QTest::qSkip("KWin cannot start here", __FILE__, __LINE__);
        return false;
    }

    // Waits until KWin offers its blur, once its effects have loaded.
    bool kwinOffersBlur() const {
        return RealSession::waitFor(
            [this] {
                return RealSession::waylandGlobals(m_kwin.socket)
                    .contains(QStringLiteral("org_kde_kwin_blur_manager"));
            },
            60'000);
    }

    // KWin's output once it shows the same twice in a row; null when it never does.
    static QImage kwinScreenAtRest() {
        QImage last = RealSession::grabKWinScreen();
        QImage screen;
        const bool still = RealSession::waitFor([&] {
            screen = std::exchange(last, RealSession::grabKWinScreen());
            return !screen.isNull() && screen == last;
        });
        return still ? screen : QImage();
    }

    // The smallest rectangle around the pixels that were white before and are dark after (all white ones
    // without a picture before): where a dark window came over a white page.
    static QRect darkenedArea(const QImage &before, const QImage &after) {
        QRect area;
        for (int y = 0; y < after.height(); ++y) {
            for (int x = 0; x < after.width(); ++x) {
                const bool white = qGray((before.isNull() ? after : before).pixel(x, y)) > 240;
                if (white && (before.isNull() || qGray(after.pixel(x, y)) < 100))
                    area |= QRect(x, y, 1, 1);
            }
        }
        return area;
    }

    // The largest difference in grey between two neighbours along a row of the area.
    static int sharpestEdge(const QImage &screen, const QRect &area) {
        int sharpest = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x < area.right(); ++x)
                sharpest =
                    std::max(sharpest, std::abs(qGray(screen.pixel(x, y)) - qGray(screen.pixel(x + 1, y))));
        }
        return sharpest;
    }

    // The id of the entry of the program's menu with that label, as the panel reads the menu.
    std::optional<int> programsMenuEntry(const QString &label) {
        const std::optional<StatusNotifierHost::Menu> menu = m_panel->menu(*m_programItem);
        if (!menu)
            return std::nullopt;
        for (const StatusNotifierHost::MenuEntry &entry : menu->entries) {
            if (entry.label == label)
                return entry.id;
        }
        return std::nullopt;
    }

    // Whether the program's popover has shown on that many surfaces, the last with a picture.
    static std::function<bool()> showsOnSurfaces(const QString &log, int count) {
        return [log, count] {
            const QList<WaylandProtocolLog::WindowSurface> shown = popoverSurfaces(log);
            return shown.size() == count && !shown.last().pictures.isEmpty();
        };
    }

    // A click on the icon closes the program's popover, the next opens it again: Qt makes a new surface
    // for it. On failure, tells the step that failed and what the program said besides its requests (a
    // warning of Qt's, a sanitizer's report).
    bool closeAndReopenProgramsPopover(const QString &log) {
        const qsizetype shown = popoverSurfaces(log).size();
        const char *failed = nullptr;
        if (!m_panel->activate(*m_programItem, iconPoint))
            failed = "the first activation got no answer";
        else if (!RealSession::waitFor([&] { return popoverSurfaces(log).last().destroyed; }))
            failed = "the first activation did not close the popover";
        else if (!m_panel->activate(*m_programItem, iconPoint))
            failed = "the second activation got no answer";
        else if (!RealSession::waitFor(showsOnSurfaces(log, int(shown) + 1)))
            failed = "the second activation did not show the popover on a new surface";
        if (!failed)
            return true;
        QStringList surfaces;
        for (const WaylandProtocolLog::WindowSurface &surface : popoverSurfaces(log)) {
            surfaces << QStringLiteral("%1 pictures%2")
                            .arg(surface.pictures.size())
                            .arg(surface.destroyed ? QStringLiteral(", destroyed") : QString());
        }
        qWarning().noquote() << failed << "- popover surfaces before:" << shown
                             << "now:" << surfaces.join(u"; ");
        for (const QByteArray &line : TestSandbox::readFile(log).split('\n')) {
            if (!line.isEmpty() && !line.startsWith('['))
                qWarning().noquote() << "program:" << line;
        }
        return false;
    }

    // The surfaces of the program's popover, in the order it showed on them, from the log of its requests.
    static QList<WaylandProtocolLog::WindowSurface> popoverSurfaces(const QString &log) {
        QList<WaylandProtocolLog::WindowSurface> surfaces;
        for (const WaylandProtocolLog::WindowSurface &surface :
             WaylandProtocolLog::windowSurfaces(TestSandbox::readFile(log))) {
            if (surface.title == QLatin1String("Tolvin"))
                surfaces << surface;
        }
        return surfaces;
    }

private Q_SLOTS:
    void init() {
        m_panel = std::make_unique<StatusNotifierHost>();
        m_app = std::make_unique<AppFixture>();
        m_app->delegate()->setTrayHostWait(1h);
        // Keys reach the compositor while the pointer is over its window.
        RealSession::moveTo(pointerRest);
        QVERIFY(waitForEmptyDesktop());
    }

    void cleanup() {
        RealSession::screenshotIfFailed();
        // Everything is drawn in software: no case loads a GL driver into the application.
        const QStringList drivers = RealSession::mappedGLDrivers();
        QVERIFY2(drivers.isEmpty(), qPrintable(QStringLiteral("GL driver loaded: ") + drivers.join(u' ')));
        RealSession::stopProgram(m_client);
        m_client = 0;
        RealSession::stopProgram(m_page);
        m_page = 0;
        RealSession::stopProgram(m_kwin.pid);
        m_kwin = {};
        m_app.reset();
        m_panel.reset();
    }

    // A frameless window of the popover's size (no Qt::Popup: that needs a window to hang from), which
    // the compositor activates: the keyboard reaches its search field. First, as the run's first window:
    // what the application starts gets the environment it was given, also once the popover has shown.
    void activateOpensAnActivePopoverThatTakesTypedText() {
        const QStringList given = QProcess::systemEnvironment();
        for (const QString &name : {QStringLiteral("alpha"), QStringLiteral("beta"),
                                    QStringLiteral("billing"), QStringLiteral("gamma")})
            m_app->addEnvironment(name);
        const std::optional<StatusNotifierHost::Item> item = startUnderPanel();
        QVERIFY(item);
        const QRect shown = openByActivate(*item);
        QVERIFY2(
            shown.isValid(),
            qPrintable(QStringLiteral("popover %1 x %2").arg(popover()->width()).arg(popover()->height())));
        QCOMPARE(popover()->mode(), Popover::Mode::Popup);
        QCOMPARE(popover()->size(), popover()->contentSize().toSize());
        auto *search = popover()->findChild<QLineEdit *>(QStringLiteral("searchField"));
        QVERIFY(search);
        RealSession::type(QStringLiteral("bill"));
        QVERIFY(RealSession::waitFor([&] { return search->text() == QLatin1String("bill"); }));
        RealSession::screenshot(QStringLiteral("wayland-popover"));
        QCOMPARE(QProcess::systemEnvironment(), given);
    }

    // What rules of the compositor find the popover by: the application's id, which is the name of its
    // desktop entry, and the title. The program tells the compositor as it starts and shows it.
    void theProgramGivesTheCompositorItsIdAndThePopoversTitle() {
        const QString log = startProgramAndOpenPopover();
        QVERIFY(!log.isEmpty());
        const QByteArray id = QFileInfo(QStringLiteral(TOLVIN_DESKTOP_ENTRY)).completeBaseName().toUtf8();
        QVERIFY(RealSession::waitFor([&] {
            const QByteArray requests = TestSandbox::readFile(log);
            return requests.contains("set_app_id(\"" + id + "\")") &&
                   requests.contains("set_title(\"Tolvin\")");
        }));
    }

    // The popover is drawn in software: showing it loads no GL driver into the program (Mesa's takes
    // tens of megabytes).
    void theProgramShowsThePopoverWithoutAGLDriver() {
        const QString log = startProgramAndOpenPopover();
        QVERIFY(!log.isEmpty());
        // The popover's first picture follows its title.
        QVERIFY(RealSession::waitFor([&] {
            const QByteArray requests = TestSandbox::readFile(log);
            const qsizetype titled = requests.indexOf("set_title(\"Tolvin\")");
            return titled >= 0 && requests.indexOf(".attach(wl_buffer@", titled) > titled;
        }));
        const QStringList drivers = RealSession::mappedGLDrivers(m_client);
        QVERIFY2(drivers.isEmpty(), qPrintable(QStringLiteral("GL driver loaded: ") + drivers.join(u' ')));
    }

    // Where the compositor blurs what lies behind a window that asks for it (KWin), the popover asks for
    // it behind its rounded outline, on each surface that Qt makes for it when it shows, and in step with
    // its size, at any scale of the output; of weston, which offers no blur, nothing is asked.
    void theProgramAsksForTheBlurBehindThePopoverWhereTheCompositorOffersIt_data() {
        QTest::addColumn<bool>("kwin");
        QTest::addColumn<int>("scale");
        QTest::newRow("weston") << false << 1;
        QTest::newRow("KWin") << true << 1;
        QTest::newRow("KWin at scale 2") << true << 2;
    }

    void theProgramAsksForTheBlurBehindThePopoverWhereTheCompositorOffersIt() {
        QFETCH(bool, kwin);
        QFETCH(int, scale);
        if (kwin) {
            if (!startKWin(scale))
                return;
            QVERIFY(kwinOffersBlur());
        }
        const QString log = startProgramAndOpenPopover(m_kwin.socket);
        QVERIFY(!log.isEmpty());
        QVERIFY(RealSession::waitFor(showsOnSurfaces(log, 1)));

        // The settings screen is taller than the empty list: the popover grows while it shows.
        const int listHeight = popoverSurfaces(log).first().pictures.last().size.height();
        const std::optional<int> settings = programsMenuEntry(QStringLiteral("Settings"));
        QVERIFY(settings);
        QVERIFY(m_panel->clickMenuEntry(*m_programItem, *settings));
        QVERIFY(RealSession::waitFor(
            [&] { return popoverSurfaces(log).first().pictures.last().size.height() > listHeight; }));

        QVERIFY(closeAndReopenProgramsPopover(log));
        const QList<WaylandProtocolLog::WindowSurface> surfaces = popoverSurfaces(log);
        for (const WaylandProtocolLog::WindowSurface &surface : surfaces) {
            QCOMPARE(surface.blurObjects, kwin ? 1 : 0);
            for (const WaylandProtocolLog::Picture &picture : surface.pictures) {
                QCOMPARE(picture.blur, kwin ? BackgroundModifier::outlineRegion(
                                                  picture.size, BackgroundModifier::popoverCornerRadius, true)
                                            : QRegion());
            }
        }
        // Released with the surface it was made for.
        QCOMPARE(surfaces.first().blurObjectsLive, 0);
        QCOMPARE(WaylandProtocolLog::boundGlobal(TestSandbox::readFile(log), "org_kde_kwin_blur_manager"),
                 kwin);

        // Quitting while the popover shows lets go of it all cleanly: the sanitizers have nothing to say.
        const std::optional<int> quit = programsMenuEntry(QStringLiteral("Quit Tolvin"));
        QVERIFY(quit);
        m_panel->clickMenuEntry(*m_programItem, *quit);
        QVERIFY(RealSession::waitFor([this] { return ::waitpid(m_client, nullptr, WNOHANG) == m_client; }));
        m_client = 0;
        const QByteArray output = TestSandbox::readFile(log);
        const qsizetype report = std::max(output.indexOf("runtime error"), output.indexOf("Sanitizer"));
        QVERIFY2(report < 0, output.mid(std::max<qsizetype>(0, report - 300), 3000).constData());
    }

    // Under KWin another window's text behind the popover does not read through its backdrop but shows
    // blurred, also once the popover opened again: the backdrop's margin, where nothing is drawn over
    // it, shows none of the text's edges, which the plain 80 % black would still show at a fifth of their
    // contrast.
    void underKWinTheWindowBehindThePopoverShowsBlurred() {
        if (!startKWin())
            return;
        QVERIFY(kwinOffersBlur());
        QImage text(1100, 700, QImage::Format_RGB32);
        text.fill(Qt::white);
        QPainter painter(&text);
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
        for (int y = 20; y < text.height(); y += 24)
            painter.drawText(
                10, y, QStringLiteral("The window behind, whose text must not read through. ").repeated(3));
        painter.end();
        const QString textFile =
            TestSandbox::makeFolder(QStringLiteral("text")) + QStringLiteral("/text.png");
        QVERIFY(text.save(textFile));
        m_page = RealSession::startProgram({"env", "WAYLAND_DISPLAY=" + m_kwin.socket.toStdString(),
                                            "weston-image", textFile.toStdString()});
        QImage desktop;
        QVERIFY(RealSession::waitFor([&] {
            desktop = kwinScreenAtRest();
            const QRect page = darkenedArea({}, desktop);
            return page.width() > 200 && page.height() > 200;
        }));

        const QString log = startProgramAndOpenPopover(m_kwin.socket);
        QVERIFY(!log.isEmpty());
        for (const int surfaces : {1, 2}) {
            if (surfaces == 2)
                QVERIFY(closeAndReopenProgramsPopover(log));
            QVERIFY(RealSession::waitFor(showsOnSurfaces(log, surfaces)));
            const QImage screen = kwinScreenAtRest();
            QVERIFY(!screen.isNull());
            RealSession::screenshot(QStringLiteral("kwin-popover-%1").arg(surfaces), screen);
            // Where the popover covers the page: its left margin, inside its rounded corners.
            const QRect covered = darkenedArea(desktop, screen);
            QVERIFY(covered.width() > 100 && covered.height() > 100);
            const QRect margin(covered.left() + 2, covered.top() + 12, 10, covered.height() - 24);
            const int behind = sharpestEdge(desktop, margin);
            const int shown = sharpestEdge(screen, margin);
            QVERIFY2(
                behind > 60 && shown * 15 < behind,
                qPrintable(QStringLiteral("edges %1 behind, %2 through the popover").arg(behind).arg(shown)));
        }
    }

    // Escape closes the popover, and so does a click on another client's window, which takes the
    // activation; either way the tray's next click on the icon opens it again.
    void closesOnEscapeAndOnAClickOnAnotherWindow_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("click on another client's window") << false;
    }

    void closesOnEscapeAndOnAClickOnAnotherWindow() {
        QFETCH(bool, escape);
        const std::optional<StatusNotifierHost::Item> item = startUnderPanel();
        QVERIFY(item);
        const QImage desktop = RealSession::grabScreen();
        // Another client: weston's image viewer, on a picture of one colour.
        QImage picture(240, 160, QImage::Format_RGB32);
        picture.fill(QColor(0xd0, 0x90, 0x30));
        const QString pictureFile =
            TestSandbox::makeFolder(QStringLiteral("picture")) + QStringLiteral("/plain.png");
        QVERIFY(picture.save(pictureFile));
        m_client = RealSession::startProgram({"weston-image", pictureFile.toStdString()});
        QImage withClient;
        QVERIFY(RealSession::waitFor([&] {
            withClient = RealSession::grabScreen();
            return changedArea(desktop, withClient).width() > 100;
        }));
        // The other window redraws its frame when it loses the activation; the popover is looked for
        // outside it, which finds it whole unless the window hides one of its sides. The compositor places
        // the popover anew each time it opens, until it leaves the middle of the other window free.
        const QRect client = changedArea(desktop, withClient);
        QRect shown;
        for (int attempt = 0; attempt < 10 && !shown.isValid(); ++attempt) {
            shown = openByActivate(*item, client);
            if (shown.contains(client.center()))
                shown = QRect();
            if (!shown.isValid()) {
                RealSession::key(Qt::Key_Escape);
                QVERIFY(RealSession::waitFor([this] { return !popover()->isVisible(); }));
                QVERIFY(waitForScreen(withClient, client));
            }
        }
        QVERIFY(shown.isValid());

        if (escape)
            RealSession::key(Qt::Key_Escape);
        else
            RealSession::click(client.center());
        QVERIFY(RealSession::waitFor([this] { return !popover()->isShown() && !popover()->isVisible(); }));

        QVERIFY(m_panel->activate(*item, iconPoint));
        QVERIFY(RealSession::waitFor([this] { return popoverIsActive(); }));
        RealSession::screenshot(QStringLiteral("wayland-reopened-after-") + (escape ? "escape" : "click"));
    }

    // A menu of the popover's own takes the keyboard from it without closing it, and leaves it open.
    void aMenuOfThePopoverKeepsItOpen() {
        m_app->addEnvironment(QStringLiteral("alpha"));
        const std::optional<StatusNotifierHost::Item> item = startUnderPanel();
        QVERIFY(item);
        const QRect shown = openByActivate(*item);
        QVERIFY(shown.isValid());
        const auto *row = popover()->findChild<EnvironmentRowView *>();
        QVERIFY(row);
        const QImage before = RealSession::grabScreen();
        RealSession::click(shown.topLeft() + row->mapTo(popover(), row->rect().center()), Qt::RightButton);
        QMenu *menu = nullptr;
        QVERIFY(RealSession::waitFor([&] {
            menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        }));
        QCOMPARE(menu->objectName(), QStringLiteral("environmentMenu"));
        QVERIFY(RealSession::waitFor([&] {
            const QRect changed = changedArea(before, RealSession::grabScreen());
            return changed.width() >= menu->width() && changed.height() >= menu->height();
        }));
        RealSession::screenshot(QStringLiteral("wayland-popover-menu"));
        QVERIFY(popover()->isShown() && popover()->isVisible());
        RealSession::key(Qt::Key_Escape);
        QVERIFY(RealSession::waitFor([] { return !QApplication::activePopupWidget(); }));
        QVERIFY(RealSession::waitFor([this] { return popoverIsActive(); }));
        RealSession::settle();
        QVERIFY(popover()->isShown() && popover()->isVisible());
    }

    // Where no portal answers, Qt's file dialog shows in a window with a title bar of ours (weston draws
    // no frames), whose close button cancels it; the popover comes back after it.
    void withoutAPortalQtsDialogShowsInAFrameOfOurs() {
        const std::optional<StatusNotifierHost::Item> item = startUnderPanel();
        QVERIFY(item);
        const QImage desktop = RealSession::grabScreen();
        QVERIFY(openByActivate(*item).isValid());
        QFileDialog panel;
        QRect frameOnScreen;
        bool titleBarShows = false;
        // Looks for the dialog from inside the panel's modal loop, where only the dialog's window shows; a
        // dialog that never shows framed is cancelled.
        QTimer poll;
        QDeadlineTimer deadline(15'000);
        QObject::connect(&poll, &QTimer::timeout, &panel, [&] {
            QWidget *frame = panel.window();
            const bool shows = panel.isVisible() && frame->isActiveWindow();
            if (!shows && !deadline.hasExpired())
                return;
            poll.stop();
            auto *titleBar = frame->findChild<WindowTitleBar *>();
            if (!shows || frame == &panel || !(frame->windowFlags() & Qt::FramelessWindowHint) || !titleBar) {
                panel.reject();
                return;
            }
            frameOnScreen = waitForArea(desktop, frame->size());
            const QImage bar = titleBar->grab().toImage().convertToFormat(QImage::Format_RGB32);
            titleBarShows = frameOnScreen.isValid() &&
                            differingPixels(bar, RealSession::grabScreen().copy(
                                                     QRect(frameOnScreen.topLeft(), bar.size()))) == 0;
            if (!frameOnScreen.isValid()) {
                panel.reject();
                return;
            }
            RealSession::screenshot(QStringLiteral("wayland-file-dialog"));
            RealSession::click(frameOnScreen.topLeft() + titleBar->closeButtonRect().center());
        });
        poll.start(20);
        int response = -1;
        m_app->delegate()->runModalPanel(
            &panel, [](QFileDialog *) {}, [&](int answer, const QString &) { response = answer; });
        QVERIFY(frameOnScreen.isValid());
        QVERIFY(titleBarShows);
        QCOMPARE(response, int(QDialog::Rejected));
        QVERIFY(RealSession::waitFor([this] { return popoverIsActive(); }));
    }

    // No client sees another's window here, the portal's chooser included: its answer that the chooser
    // ended otherwise than by a choice or its Cancel is the user's Escape or close button, and no second
    // dialog follows; a portal that leaves the bus while its chooser is open leaves it to Qt's dialog.
    void thePortalsEndingUnderWayland_data() {
        QTest::addColumn<bool>("leavesTheBus");
        QTest::addColumn<bool>("qtsDialogShows");
        QTest::newRow("ended otherwise") << false << false;
        QTest::newRow("portal leaves the bus") << true << true;
    }

    void thePortalsEndingUnderWayland() {
        QFETCH(bool, leavesTheBus);
        QFETCH(bool, qtsDialogShows);
        FileChooserStandIn chooser;
        chooser.response = 2;
        chooser.leavesTheBus = leavesTheBus;
        const std::optional<StatusNotifierHost::Item> item = startUnderPanel();
        QVERIFY(item);
        QVERIFY(openByActivate(*item).isValid());
        QFileDialog panel;
        bool qtsDialogShown = false;
        const StepsOnceShown dismiss([&] { return panel.isVisible(); },
                                     [&] {
                                         qtsDialogShown = true;
                                         panel.reject();
                                     });
        int response = -1;
        m_app->delegate()->runModalPanel(
            &panel, [](QFileDialog *) {}, [&](int answer, const QString &) { response = answer; });
        QCOMPARE(chooser.calls.size(), 1);
        QCOMPARE(qtsDialogShown, qtsDialogShows);
        QCOMPARE(response, int(QDialog::Rejected));
        QVERIFY(RealSession::waitFor([this] { return popoverIsActive(); }));
    }

    // The panel shows the menu it reads over D-Bus; GNOME Shell's leads with "Open Tolvin". Its items open
    // the popover on their screen, active.
    void menuItemsOpenThePopover_data() { TrayMenu::addItemsThatOpenThePopover(); }

    void menuItemsOpenThePopover() {
        QFETCH(StatusNotifierHost::Shell, shell);
        QFETCH(QString, label);
        QFETCH(PopoverScreen::Kind, screen);
        AnimationClock clock;
        const std::optional<StatusNotifierHost::Item> item = startUnderPanel(shell);
        QVERIFY(item);
        m_app->content()->navigate(
            screen == PopoverScreen::Kind::List ? PopoverScreen::settings() : PopoverScreen::list(), false);
        clock.step(1000);

        QCOMPARE(m_panel->aboutToShow(*item, 0), std::optional<bool>(false));
        const std::optional<StatusNotifierHost::Menu> menu = m_panel->menu(*item);
        QVERIFY(menu);
        QCOMPARE(TrayMenu::labels(*menu), TrayMenu::expectedLabels(shell));
        const auto entry =
            std::find_if(menu->entries.begin(), menu->entries.end(),
                         [&](const StatusNotifierHost::MenuEntry &e) { return e.label == label; });
        QVERIFY(m_panel->clickMenuEntry(*item, entry->id));
        QVERIFY(RealSession::waitFor([this] { return popoverIsActive(); }));
        QCOMPARE(m_app->content()->screen().kind(), screen);
        clock.step(1000);
        RealSession::settle();
        QCOMPARE(m_app->content()->slideOffset(), 0.0);
    }
};

TOLVIN_SESSION_TEST_MAIN(TestSessionWayland,
                         RealSession::Options{.trayHost = false, .sessionBus = true, .wayland = true})
#include "tst_SessionWayland.moc"
