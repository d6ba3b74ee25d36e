#include "AppFixture.h"
#include "RealSession.h"
#include "StatusNotifierHost.h"

#include "App/AppDelegate.h"
#include "App/Popover.h"

#include <QGuiApplication>
#include <QSystemTrayIcon>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

// Which tray takes the icon where more than one kind could: a StatusNotifierItem host on the session bus
// (played by the test) besides an X11 tray (trayer), and a watcher that outlived its host.
class TestSessionTrayHosts : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<StatusNotifierHost> m_panel;
    std::unique_ptr<AppFixture> m_app;

    static constexpr QPoint iconPoint{1200, 10};

    Popover *popover() const { return m_app->popover(); }

    // The menu's labels as the panel reads them, "-" for a separator.
    QStringList menuLabels(const StatusNotifierHost::Item &item) {
        const std::optional<StatusNotifierHost::Menu> menu = m_panel->menu(item);
        QStringList labels;
        for (const StatusNotifierHost::MenuEntry &entry :
             menu ? menu->entries : QList<StatusNotifierHost::MenuEntry>())
            labels << (entry.type == QLatin1String("separator") ? QStringLiteral("-") : entry.label);
        return labels;
    }

    // A click on the icon as the panel takes it: its press, which the application sees too, then the
    // panel's word of it. GNOME Shell's host turns a click into the menu, and tells of the second click of
    // a double click as an activation.
    bool clickOnTheIcon(const StatusNotifierHost::Item &item, bool gnomeShell) {
        RealSession::click(iconPoint);
        RealSession::settle();
        if (gnomeShell) {
            if (m_panel->aboutToShow(item, 0) != std::optional<bool>(false))
                return false;
            RealSession::click(iconPoint);
            RealSession::settle();
        }
        return m_panel->activate(item, iconPoint);
    }

    bool popoverShows(bool shown) const {
        return RealSession::waitFor(
            [this, shown] { return popover()->isShown() == shown && popover()->isVisible() == shown; });
    }

private Q_SLOTS:
    void init() {
        m_panel = std::make_unique<StatusNotifierHost>();
        m_app = std::make_unique<AppFixture>();
    }

    void cleanup() {
        RealSession::screenshotIfFailed();
        m_app.reset();
        m_panel.reset();
        RealSession::stopTrayHost();
    }

    // GNOME Shell under X11 holds the X11 tray selection and hosts StatusNotifierItems: the icon goes to
    // the host, and the menu fits the host (there it shows on a click, and a double click activates the
    // icon). Every click on the icon (a double click for GNOME Shell) toggles the popover.
    void theBusHostTakesTheIconBeforeAnX11Tray_data() {
        QTest::addColumn<bool>("gnomeShell");
        QTest::addColumn<QStringList>("labels");
        const QStringList usual{QStringLiteral("Settings"), QStringLiteral("-"),
                                QStringLiteral("Quit Tolvin")};
        QTest::newRow("GNOME Shell") << true << QStringList{QStringLiteral("Open Tolvin")} + usual;
        QTest::newRow("panel") << false << usual;
    }

    void theBusHostTakesTheIconBeforeAnX11Tray() {
        QFETCH(bool, gnomeShell);
        QFETCH(QStringList, labels);
        RealSession::startTrayHost();
        m_panel->appear(gnomeShell ? StatusNotifierHost::Shell::Gnome : StatusNotifierHost::Shell::None);
        m_app->delegate()->setTrayHostWait(1h);
        m_app->start();
        const std::optional<StatusNotifierHost::Item> item = m_panel->waitForItem();
        QVERIFY(item);
        QVERIFY(m_app->delegate()->statusBarItem() != nullptr);
        QCOMPARE(menuLabels(*item), labels);
        for (const bool shown : {true, false, true}) {
            QVERIFY(clickOnTheIcon(*item, gnomeShell));
            QVERIFY(popoverShows(shown));
        }
        QCOMPARE(popover()->mode(), Popover::Mode::Popup);
        RealSession::screenshot(QStringLiteral("tray-hosts-x11-") + (gnomeShell ? "gnome" : "panel"));
    }

    // A watcher whose host has gone (the panel quit or crashed) may still say a host is registered: that is
    // no tray. The window comes after the wait (10 s unless changed), and the host's return takes it.
    void aWatcherWithoutItsHostIsNoTray() {
        m_panel->appear();
        m_panel->hostEnds();
        QCOMPARE(m_app->delegate()->trayHostWait(), std::chrono::milliseconds(10s));
        const int asked = m_panel->hostQuestions();
        m_app->start();
        QVERIFY(RealSession::waitFor([&] { return m_panel->hostQuestions() > asked; }));
        RealSession::settle();
        QVERIFY(m_app->delegate()->statusBarItem() == nullptr);
        QVERIFY(!RealSession::anyWindowShows());

        QVERIFY(RealSession::endTheWaitForATray(*m_app));
        RealSession::settle();
        QVERIFY(m_panel->items().isEmpty());
        QVERIFY(popover()->isShown() && popover()->isVisible());

        m_panel->appear();
        QVERIFY(m_panel->waitForItem());
        QVERIFY(RealSession::waitFor([this] { return !popover()->isVisible(); }));
        QCOMPARE(popover()->mode(), Popover::Mode::Popup);
        // The window had the keyboard: Qt lets the application go inactive a moment after it went.
        QVERIFY(RealSession::waitFor([] { return QGuiApplication::focusWindow() == nullptr; }));
        QVERIFY(clickOnTheIcon(m_panel->items().constFirst(), false));
        QVERIFY(popoverShows(true));
    }
};

TOLVIN_SESSION_TEST_MAIN(TestSessionTrayHosts, RealSession::Options{.trayHost = false, .sessionBus = true})
#include "tst_SessionTrayHosts.moc"
