#include "AppFixture.h"
#include "RealSession.h"

#include "App/AppDelegate.h"
#include "App/Popover.h"

#include <QScreen>
#include <QSystemTrayIcon>

#include <memory>

// The application at twice the size on the session's 1280 x 800 screen, 400 points high, under a tray along
// the top edge that reserves no room on the screen (trayer does not; nor does i3bar under i3).
class TestSessionShortScreen : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> m_app;

private Q_SLOTS:
    void init() { m_app = std::make_unique<AppFixture>(); }

    void cleanup() {
        RealSession::screenshotIfFailed();
        m_app.reset();
    }

    // A popover that asks for more height than there is under the icon takes what there is, beside the
    // icon, and the next click on the icon closes it.
    void popoverStaysClearOfTheIcon() {
        for (const char *name : {"api", "web", "docs", "admin", "worker", "mobile"})
            m_app->addEnvironment(QString::fromLatin1(name));
        m_app->start();
        QSystemTrayIcon *icon = m_app->delegate()->statusBarItem();
        QVERIFY(icon);
        // Where the icon shows on the screen, in the server's pixels, once it is drawn there.
        const QRect shown = RealSession::trayIconGeometry(icon);
        QVERIFY(!shown.isEmpty());
        const QRect geometry = icon->geometry();
        RealSession::click(shown.center());
        QVERIFY(RealSession::waitFor([this] { return m_app->popoverIsOpen(); }));
        Popover *popover = m_app->popover();
        const QRect available = popover->screen()->availableGeometry();
        // Six environments ask for 426.
        QVERIFY(RealSession::waitFor([&] { return popover->contentSize().height() > available.height(); }));
        RealSession::settle();
        RealSession::screenshot(QStringLiteral("short-screen-popover"));
        QVERIFY2(popover->frameGeometry().top() > geometry.bottom() &&
                     available.contains(popover->frameGeometry()),
                 qPrintable(QDebug::toString(popover->frameGeometry()) + QStringLiteral(" for the icon at ") +
                            QDebug::toString(geometry)));
        RealSession::click(shown.center());
        QVERIFY(RealSession::waitFor([this] { return !m_app->popoverIsOpen(); }));
    }
};

// Qt takes the scale only at its start.
QTEST_MAIN_WRAPPER(TestSessionShortScreen, TestSandbox::require(); qputenv("QT_SCALE_FACTOR", "2");
                   RealSession::start(); QTEST_MAIN_SETUP())
#include "tst_SessionShortScreen.moc"
