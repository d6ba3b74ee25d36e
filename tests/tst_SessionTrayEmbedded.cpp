#include "AppFixture.h"
#include "RealSession.h"

#include "App/AppDelegate.h"
#include "App/Popover.h"
#include "Views/Helpers/TrayIconImage.h"

#include <QGuiApplication>
#include <QSystemTrayIcon>

#include <memory>

// The application on a desktop whose tray embeds icons (XEmbed) and starts after the application.
class TestSessionTrayEmbedded : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> m_app;

    Popover *popover() const { return m_app->popover(); }

    // The tray's icon works: a click opens the popover under it.
    bool clickOnTheIconOpensThePopoverUnderIt() {
        QSystemTrayIcon *icon = m_app->delegate()->statusBarItem();
        const QRect geometry = icon ? RealSession::trayIconGeometry(icon) : QRect();
        if (geometry.isEmpty())
            return false;
        RealSession::click(geometry.center());
        return RealSession::waitFor([this] { return m_app->popoverIsOpen(); }) &&
               popover()->mode() == Popover::Mode::Popup &&
               popover()->frameGeometry().top() > geometry.bottom();
    }

private Q_SLOTS:
    void init() { m_app = std::make_unique<AppFixture>(); }

    void cleanup() {
        RealSession::screenshotIfFailed();
        m_app.reset();
        RealSession::stopTrayHost();
        RealSession::moveTo(QPoint(5, 700));
    }

    void appStartedBeforeTheTrayShowsOnlyItsIconWhenTheTrayStarts() {
        // Checked before there is a tray: the embedded icon is a window of its own.
        QVERIFY(RealSession::startWaitingForATray(*m_app));
        QVERIFY(m_app->delegate()->statusBarItem() == nullptr);

        RealSession::startTrayHost();
        QVERIFY(RealSession::waitFor([this] { return m_app->delegate()->statusBarItem() != nullptr; }));
        QVERIFY(!popover()->isShown());
        QVERIFY(clickOnTheIconOpensThePopoverUnderIt());
    }

    void withoutTrayTheWindowComesAfterTheWaitAndGoesWithTheTray() {
        QVERIFY(RealSession::startWaitingForATray(*m_app));
        QVERIFY(RealSession::endTheWaitForATray(*m_app));
        // The window manager and task lists get Tolvin's icon for it, the one that reads on light and dark.
        QVERIFY(RealSession::waitFor([this] { return !RealSession::windowIcon(popover()).isNull(); }));
        const QImage icon = RealSession::windowIcon(popover());
        QCOMPARE(icon.size(), QSize(64, 64));
        QCOMPARE(icon, TrayIconImage::pixmap(64, TrayIconImage::Scheme::Unknown)
                           .toImage()
                           .convertToFormat(QImage::Format_ARGB32));
        RealSession::screenshot(QStringLiteral("tray-embedded-no-tray-window"));

        RealSession::startTrayHost();
        QVERIFY(RealSession::waitFor([this] { return m_app->delegate()->statusBarItem() != nullptr; }));
        QVERIFY(RealSession::waitFor([this] { return !popover()->isVisible(); }));
        QVERIFY(!popover()->isShown());
        // The window had the focus. Qt lets the application go inactive only a moment after the window
        // went (a focus may still come back), and then closes any popup that is open: the click comes
        // after that.
        QVERIFY(RealSession::waitFor([] { return QGuiApplication::focusWindow() == nullptr; }));
        QVERIFY(clickOnTheIconOpensThePopoverUnderIt());
        RealSession::screenshot(QStringLiteral("tray-embedded-after-tray"));
    }
};

TOLVIN_SESSION_TEST_MAIN(TestSessionTrayEmbedded, RealSession::Options{.trayHost = false})
#include "tst_SessionTrayEmbedded.moc"
