#include "AnimationClock.h"
#include "AppFixture.h"
#include "RealSession.h"
#include "StatusNotifierHost.h"

#include "App/AppDelegate.h"
#include "App/Popover.h"
#include "Views/ContentView.h"
#include "Views/EnvironmentRowView.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QWindow>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Where the pointer rests, out of the way: the compositor draws it, and it may change its look.
constexpr QPoint pointerRest{1278, 797};
const QRect pointerArea(pointerRest - QPoint(32, 32), QSize(64, 64));

// The smallest rectangle around the pixels that differ between two pictures of the screen, outside the
// pointer and an area left out.
QRect changedArea(const QImage &before, const QImage &after, const QRect &leftOut = {}) {
    const QRegion leftOutRegion = QRegion(leftOut) + pointerArea;
    QRect area;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            if (before.pixel(x, y) != after.pixel(x, y) && !leftOutRegion.contains(QPoint(x, y)))
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

// How many pixels of the two pictures, of one size, differ by more than a shade in some channel.
int differingPixels(const QImage &a, const QImage &b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (qAbs(qRed(p) - qRed(q)) > 8 || qAbs(qGreen(p) - qGreen(q)) > 8 ||
                qAbs(qBlue(p) - qBlue(q)) > 8)
                ++count;
        }
    }
    return count;
}

} // namespace

// The application in a Wayland session: weston in the session's X server, the application on Qt's
// Wayland plugin, and a panel that hosts StatusNotifierItems, played by the test on a private session bus.
// The compositor places every window, so the popover is found on the screen by what its opening changed.
class TestSessionWayland : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<StatusNotifierHost> m_panel;
    std::unique_ptr<AppFixture> m_app;
    // The clock of the guard against a click on the icon that closed the popover reopening it.
    std::chrono::nanoseconds m_now = 1h;
    pid_t m_client = 0;

    static constexpr QPoint iconPoint{1200, 10};

    Popover *popover() const { return m_app->popover(); }

    bool popoverIsActive() const {
        return popover()->isShown() && popover()->isVisible() && popover()->isActiveWindow();
    }

    std::optional<StatusNotifierHost::Item> startUnderPanel(StatusNotifierHost::Shell shell = {}) {
        m_panel->appear(shell);
        m_app->start();
        return m_panel->waitForItem();
    }

    // Waits until the screen differs from before (outside an area left out) over an area of the given
    // size; gives that area, or an empty one when it never does.
    static QRect waitForArea(const QImage &before, const QSize &size, const QRect &leftOut = {}) {
        QRect area;
        const bool found = RealSession::waitFor(
            [&] {
                area = changedArea(before, RealSession::grabScreen(), leftOut);
                // The popover's rounded edge leaves its outermost pixels clear.
                return qAbs(area.width() - size.width()) <= 2 && qAbs(area.height() - size.height()) <= 2;
            },
            5000);
        return found ? area : QRect();
    }

    // Waits until the screen shows what it showed before, outside an area left out.
    static bool waitForScreen(const QImage &before, const QRect &leftOut = {}) {
        return RealSession::waitFor(
            [&] { return changedArea(before, RealSession::grabScreen(), leftOut).isEmpty(); });
    }

    // The panel's click on the icon, a while after any close, opens the popover, active; gives where it
    // shows on the screen (outside an area left out), or an empty area when it does not show whole.
    QRect openByActivate(const StatusNotifierHost::Item &item, const QRect &leftOut = {}) {
        m_now += 1s;
        const QImage before = RealSession::grabScreen();
        if (!m_panel->activate(item, iconPoint) ||
            !RealSession::waitFor([this] { return popoverIsActive(); }))
            return {};
        return waitForArea(before, popover()->size(), leftOut);
    }

private Q_SLOTS:
    void init() {
        m_panel = std::make_unique<StatusNotifierHost>();
        m_app = std::make_unique<AppFixture>();
        m_app->delegate()->setTrayHostWait(1h);
        m_app->delegate()->setMonotonicClock([this] { return m_now; });
        // Keys reach the compositor while the pointer is over its window.
        RealSession::moveTo(pointerRest);
        // The windows of the case before are gone from the screen.
        QImage desktop = RealSession::grabScreen();
        QPainter(&desktop).fillRect(desktop.rect().adjusted(0, 0, 0, -1),
                                    QColor(RealSession::waylandDesktop));
        QVERIFY(waitForScreen(desktop));
    }

    void cleanup() {
        RealSession::screenshotIfFailed();
        RealSession::stopProgram(m_client);
        m_client = 0;
        m_app.reset();
        m_panel.reset();
    }

    // A frameless window of the popover's size (no Qt::Popup: that needs a window to hang from), which
    // the compositor activates: the keyboard reaches its search field.
    void activateOpensAnActivePopoverThatTakesTypedText() {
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
    }

    // What rules of the compositor find the popover by: the application's id, which is the name of its
    // desktop entry, and the title. The program tells the compositor as it starts and shows it.
    void theProgramGivesTheCompositorItsIdAndThePopoversTitle() {
        const QString log =
            TestSandbox::makeFolder(QStringLiteral("program")) + QStringLiteral("/wayland.log");
        m_panel->appear();
        m_client = RealSession::startProgram(
            {"sh", "-c", "WAYLAND_DEBUG=client exec \"$0\" 2>\"$1\"", TOLVIN_APP, log.toStdString()});
        const std::optional<StatusNotifierHost::Item> item = m_panel->waitForItem();
        QVERIFY(item);
        QVERIFY(m_panel->activate(*item, iconPoint));
        const QByteArray id = QFileInfo(QStringLiteral(TOLVIN_DESKTOP_ENTRY)).completeBaseName().toUtf8();
        QVERIFY(RealSession::waitFor([&] {
            const QByteArray requests = TestSandbox::readFile(log);
            return requests.contains("set_app_id(\"" + id + "\")") &&
                   requests.contains("set_title(\"Tolvin\")");
        }));
    }

    // Escape closes the popover, and so does a click on another client's window, which takes the
    // activation. The tray tells of a click on the icon only after the window lost the activation to it:
    // a click that soon after such a close leaves the popover closed, and the next one opens it.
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

        m_now += 100ms;
        QVERIFY(m_panel->activate(*item, iconPoint));
        RealSession::settle();
        QCOMPARE(popover()->isShown(), escape);
        if (!escape) {
            m_now += 100ms;
            QVERIFY(m_panel->activate(*item, iconPoint));
        }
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

    // The panel shows the menu it reads over D-Bus; GNOME Shell's leads with "Open Tolvin". Its items open
    // the popover on their screen, active.
    void menuItemsOpenThePopover_data() {
        QTest::addColumn<bool>("gnomeShell");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<PopoverScreen::Kind>("screen");
        const QStringList usual{QStringLiteral("Settings"), QStringLiteral("-"),
                                QStringLiteral("Quit Tolvin")};
        QTest::newRow("Settings") << false << QStringLiteral("Settings") << usual
                                  << PopoverScreen::Kind::Settings;
        QTest::newRow("GNOME Shell: Open Tolvin")
            << true << QStringLiteral("Open Tolvin") << QStringList{QStringLiteral("Open Tolvin")} + usual
            << PopoverScreen::Kind::List;
    }

    void menuItemsOpenThePopover() {
        QFETCH(bool, gnomeShell);
        QFETCH(QString, label);
        QFETCH(QStringList, labels);
        QFETCH(PopoverScreen::Kind, screen);
        AnimationClock clock;
        const std::optional<StatusNotifierHost::Item> item =
            startUnderPanel(gnomeShell ? StatusNotifierHost::Shell::Gnome : StatusNotifierHost::Shell::None);
        QVERIFY(item);
        m_app->content()->navigate(
            screen == PopoverScreen::Kind::List ? PopoverScreen::settings() : PopoverScreen::list(), false);
        clock.step(1000);

        QCOMPARE(m_panel->aboutToShow(*item, 0), std::optional<bool>(false));
        const std::optional<StatusNotifierHost::Menu> menu = m_panel->menu(*item);
        QVERIFY(menu);
        QStringList shown;
        for (const StatusNotifierHost::MenuEntry &entry : menu->entries)
            shown << (entry.type == QLatin1String("separator") ? QStringLiteral("-") : entry.label);
        QCOMPARE(shown, labels);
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

    // Without a tray the popover opens as a window with the frame it draws itself; all of its content
    // shows inside the frame, down to the last row. A tray that comes later takes over.
    void withoutATrayTheWindowShowsAllItsContent() {
        m_app->start();
        RealSession::settle();
        QVERIFY(!RealSession::anyWindowShows());
        const QImage desktop = RealSession::grabScreen();
        m_app->delegate()->setTrayHostWait(0ms);
        QVERIFY(RealSession::waitFor([this] { return popoverIsActive(); }));
        QCOMPARE(popover()->mode(), Popover::Mode::Window);
        const QMargins frame = popover()->windowHandle()->frameMargins();
        QVERIFY(frame.top() > 0);
        // The limit the compositor may hold the window to leaves room for the frame.
        QVERIFY(popover()->maximumHeight() >= popover()->height() + frame.top() + frame.bottom());
        const QRect window = waitForArea(desktop, popover()->size().grownBy(frame));
        QVERIFY2(window.isValid(), qPrintable(QStringLiteral("window %1 x %2 in a frame %3, %4")
                                                  .arg(popover()->width())
                                                  .arg(popover()->height())
                                                  .arg(frame.top())
                                                  .arg(frame.bottom())));
        const QImage drawn = popover()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect content(window.topLeft() + QPoint(frame.left(), frame.top()), popover()->size());
        const QImage onScreen = RealSession::grabScreen().copy(content);
        const QRect lastRows(0, drawn.height() - 40, drawn.width(), 40);
        QCOMPARE(differingPixels(drawn.copy(lastRows), onScreen.copy(lastRows)), 0);
        RealSession::screenshot(QStringLiteral("wayland-window"));

        m_panel->appear();
        const std::optional<StatusNotifierHost::Item> item = m_panel->waitForItem();
        QVERIFY(item);
        QVERIFY(RealSession::waitFor([this] { return !popover()->isVisible(); }));
        QCOMPARE(popover()->mode(), Popover::Mode::Popup);
        QVERIFY(waitForScreen(desktop));
        QVERIFY(openByActivate(*item).isValid());
    }
};

TOLVIN_SESSION_TEST_MAIN(TestSessionWayland,
                         RealSession::Options{.trayHost = false, .sessionBus = true, .wayland = true})
#include "tst_SessionWayland.moc"
