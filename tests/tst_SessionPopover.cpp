#include "AppFixture.h"
#include "RealSession.h"

#include "App/AppDelegate.h"
#include "App/Popover.h"

#include <QSignalSpy>
#include <QSystemTrayIcon>

#include <memory>

// The popover under a real tray icon, driven through the X server.
class TestSessionPopover : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> m_app;
    QRect m_icon;

    Popover *popover() const { return m_app->popover(); }
    bool isOpen() const { return popover()->isShown() && popover()->isVisible(); }
    bool isClosed() const { return !popover()->isShown() && !popover()->isVisible(); }

    void openFromIcon() {
        RealSession::click(m_icon.center());
        QVERIFY(RealSession::waitFor([this] { return isOpen(); }));
    }

private Q_SLOTS:
    void init() {
        m_app = std::make_unique<AppFixture>();
        m_app->start();
        QCOMPARE(popover()->mode(), Popover::Mode::Popup);
        m_icon = RealSession::trayIconGeometry(m_app->delegate()->statusBarItem());
        QVERIFY(!m_icon.isEmpty());
    }

    void cleanup() {
        RealSession::screenshotIfFailed();
        m_app.reset();
        // The next case starts with the pointer away from everything.
        RealSession::moveTo(QPoint(5, 700));
    }

    void iconOpensAndClosesThePopover_data() {
        QTest::addColumn<QString>("closing");
        QTest::newRow("a second click on the icon") << QStringLiteral("icon");
        QTest::newRow("a click elsewhere") << QStringLiteral("outside");
        QTest::newRow("Escape") << QStringLiteral("escape");
    }

    void iconOpensAndClosesThePopover() {
        QFETCH(QString, closing);
        QSignalSpy closed(popover(), &Popover::didClose);
        openFromIcon();
        // Under the icon, inside the screen.
        const QRect frame = popover()->frameGeometry();
        QVERIFY2(frame.top() > m_icon.bottom(),
                 qPrintable(
                     QStringLiteral("popover at %1, icon bottom %2").arg(frame.top()).arg(m_icon.bottom())));
        QVERIFY(frame.left() <= m_icon.center().x() && m_icon.center().x() <= frame.right());
        QVERIFY(popover()->screen()->geometry().contains(frame));

        if (closing == QLatin1String("icon"))
            RealSession::click(m_icon.center());
        else if (closing == QLatin1String("outside"))
            RealSession::click(QPoint(100, 600));
        else
            RealSession::key(Qt::Key_Escape);
        QVERIFY(RealSession::waitFor([this] { return isClosed(); }));
        // The click that closed it does not open it again.
        RealSession::settle();
        QVERIFY(isClosed());
        QCOMPARE(closed.count(), 1);

        // The next click opens it again.
        openFromIcon();
        QCOMPARE(closed.count(), 1);
    }
};

TOLVIN_SESSION_TEST_MAIN(TestSessionPopover)
#include "tst_SessionPopover.moc"
