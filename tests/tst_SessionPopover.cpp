#include "AnimationClock.h"
#include "AppFixture.h"
#include "CrossFade.h"
#include "FileSizeLimit.h"
#include "RealSession.h"
#include "SessionPopoverFixture.h"

#include "App/AppDelegate.h"
#include "App/Popover.h"
#include "Platform/DesktopLauncher.h"
#include "Platform/WindowCompositing.h"
#include "Services/EnvironmentStore.h"
#include "Services/PortScanner.h"
#include "Services/ProcessManager.h"
#include "Views/BackgroundModifier.h"
#include "Views/ContentView.h"
#include "Views/EnvironmentRowView.h"
#include "Views/EnvironmentsListView.h"
#include "Views/Helpers/AlertOverlay.h"
#include "Views/Helpers/Fade.h"
#include "Views/Helpers/HoverButton.h"
#include "Views/LazyRowStack.h"
#include "Views/ListContentView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTcpServer>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <unistd.h>

Q_DECLARE_METATYPE(PopoverScreen::Kind)

namespace {

// The region the window asks the compositor to blur behind (its blur property), empty without one.
QRegion blurRegion(const QWidget *window) {
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11->connection();
    const QByteArray name = QByteArrayLiteral("_KDE_NET_WM_BLUR_BEHIND_REGION");
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, true, quint16(name.size()), name.constData()), nullptr),
        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return {};
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, false, xcb_window_t(window->winId()), atom->atom,
                                                XCB_ATOM_CARDINAL, 0, 1 << 16),
                               nullptr),
        &std::free);
    if (!property || property->format != 32)
        return {};
    const auto *values = static_cast<const quint32 *>(xcb_get_property_value(property.get()));
    const int count = xcb_get_property_value_length(property.get()) / 4;
    QRegion region;
    for (int index = 0; index + 3 < count; index += 4)
        region +=
            QRect(int(values[index]), int(values[index + 1]), int(values[index + 2]), int(values[index + 3]));
    return region;
}

// Paints the root window, where no compositor paints the desktop.
void setDesktopColour(quint32 rgb) {
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_change_window_attributes(connection, root, XCB_CW_BACK_PIXEL, &rgb);
    xcb_clear_area(connection, false, root, 0, 0, 0, 0);
    xcb_flush(connection);
}

// A file panel that shows nothing and runs the case's answer in its place.
class AnsweringPanel : public QFileDialog {
public:
    explicit AnsweringPanel(std::function<int(QFileDialog *)> answer)
        : m_answer(std::move(answer)) {}

    int exec() override { return m_answer(this); }

private:
    std::function<int(QFileDialog *)> m_answer;
};

} // namespace

class TestSessionPopover : public SessionPopoverFixture {
    Q_OBJECT

private Q_SLOTS:
    void iconOpensAndClosesThePopover_data() {
        QTest::addColumn<QString>("closing");
        QTest::newRow("a second click on the icon") << QStringLiteral("icon");
        QTest::newRow("a click elsewhere") << QStringLiteral("outside");
        QTest::newRow("Escape") << QStringLiteral("escape");
    }

    void iconOpensAndClosesThePopover() {
        QFETCH(QString, closing);
        start();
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
        QVERIFY(RealSession::waitFor([this] { return m_app->popoverIsClosed(); }));
        // The click that closed it does not open it again.
        RealSession::settle();
        QVERIFY(m_app->popoverIsClosed());
        QCOMPARE(closed.count(), 1);

        // The next click opens it again.
        openFromIcon();
        QCOMPARE(closed.count(), 1);
        QCOMPARE(m_watch->shown, QStringList());
    }

    // Another program's window beside the popover: while the popover is open the keys go to it; a click
    // on the other window reaches that window on the first click and closes the popover, and the keys go
    // where that click sends them; Escape gives them back to the window that had them. The icon's next
    // click opens the popover again at once.
    void aClickElsewhereReachesWhatWasClicked_data() {
        QTest::addColumn<QString>("closing");
        QTest::addColumn<QByteArray>("received");
        QTest::newRow("left click on the other window") << QStringLiteral("left") << QByteArray("click 1\n");
        QTest::newRow("right click on the other window")
            << QStringLiteral("right") << QByteArray("click 3\n");
        QTest::newRow("Escape") << QStringLiteral("escape") << QByteArray();
    }

    void aClickElsewhereReachesWhatWasClicked() {
        QFETCH(QString, closing);
        QFETCH(QByteArray, received);
        const RealSession::OtherWindow other = RealSession::startOtherWindow();
        QVERIFY(other.pid);
        const auto stopOther = qScopeGuard([&] { RealSession::stopProgram(other.pid); });
        // Enough for the list to offer its search.
        for (const QString &name :
             {QStringLiteral("api"), QStringLiteral("web"), QStringLiteral("docs"), QStringLiteral("jobs")})
            m_app->addEnvironment(name);
        start();
        openFromIcon();
        QVERIFY(RealSession::clickShown(*m_app, QStringLiteral("searchField")));
        RealSession::type(QStringLiteral("ab"));
        auto *search = qobject_cast<QLineEdit *>(m_app->shownInPopover(QStringLiteral("searchField")));
        QVERIFY(search);
        QVERIFY(RealSession::waitFor([&] { return search->text() == QLatin1String("ab"); }));
        const QPoint onOther = RealSession::otherWindowArea.center() + QPoint(0, 60);
        QVERIFY(!popover()->frameGeometry().contains(onOther));

        if (closing == QLatin1String("escape"))
            RealSession::key(Qt::Key_Escape);
        else
            RealSession::click(onOther, closing == QLatin1String("left") ? Qt::LeftButton : Qt::RightButton);
        QVERIFY(RealSession::waitFor([this] { return m_app->popoverIsClosed(); }));
        RealSession::type(QStringLiteral("ls"));
        const QByteArray expected = "ready\n" + received + "l\ns\n";
        QVERIFY2(RealSession::waitFor([&] { return TestSandbox::readFile(other.log) == expected; }),
                 TestSandbox::readFile(other.log).constData());
        QCOMPARE(search->text(), QStringLiteral("ab"));
        openFromIcon();
        QCOMPARE(m_watch->shown, QStringList());
    }

    // Another workspace shown closes the popover, also where the keyboard stays with it (a window manager
    // that shows an empty workspace); the same one written again does not.
    void anotherWorkspaceClosesThePopover() {
        RealSession::nameCurrentDesktop(0);
        start();
        openFromIcon();
        RealSession::nameCurrentDesktop(0);
        RealSession::settle();
        QVERIFY(m_app->popoverIsOpen());
        RealSession::nameCurrentDesktop(1);
        QVERIFY(RealSession::waitFor([this] { return m_app->popoverIsClosed(); }));
        openFromIcon();
    }

    // While a file panel runs, a click elsewhere reaches that window and leaves the popover open: it comes
    // back with the panel's answer.
    void aClickElsewhereDuringAFilePanelLeavesThePopoverOpen() {
        const RealSession::OtherWindow other = RealSession::startOtherWindow();
        QVERIFY(other.pid);
        const auto stopOther = qScopeGuard([&] { RealSession::stopProgram(other.pid); });
        const QString folder = TestSandbox::makeFolder(QStringLiteral("chosen"));
        bool clickArrived = false;
        AppDelegate::setPanelFactory([&] {
            return std::make_unique<AnsweringPanel>([&](QFileDialog *panel) {
                RealSession::click(RealSession::otherWindowArea.center());
                clickArrived = RealSession::waitFor(
                    [&] { return TestSandbox::readFile(other.log) == "ready\nclick 1\n"; });
                RealSession::settle();
                panel->selectFile(folder);
                return int(QDialog::Accepted);
            });
        });
        const auto standardPanels = qScopeGuard([] { AppDelegate::setPanelFactory({}); });
        start();
        openFromIcon();
        QVERIFY(RealSession::clickShown(*m_app, QStringLiteral("addButton")));
        QVERIFY(RealSession::clickShown(*m_app, QStringLiteral("browseButton")));
        QVERIFY(RealSession::waitFor([&] { return clickArrived; }));
        QVERIFY(RealSession::waitFor([this] { return m_app->popoverIsOpen(); }));
        auto *directory = qobject_cast<QLineEdit *>(m_app->shownInPopover(QStringLiteral("directoryField")));
        QVERIFY(directory);
        QCOMPARE(directory->text(), folder);
        RealSession::settle();
        QVERIFY(m_app->popoverIsOpen());
    }

    // Back from a file panel the popover takes the keyboard once the window manager has let the panel go;
    // one that never says so (it names a window that has gone as the active one) holds it up only a while.
    void afterAFilePanelThePopoverTakesTheKeyboardWithoutTheWindowManagersWord() {
        AppDelegate::setPanelFactory([] {
            return std::make_unique<AnsweringPanel>([](QFileDialog *) { return int(QDialog::Rejected); });
        });
        const auto standardPanels = qScopeGuard([] { AppDelegate::setPanelFactory({}); });
        start();
        openFromIcon();
        QVERIFY(RealSession::clickShown(*m_app, QStringLiteral("addButton")));
        RealSession::nameActiveWindow(RealSession::goneWindow());
        const auto noWindowManager = qScopeGuard([] { RealSession::nameActiveWindow(0); });
        QVERIFY(RealSession::clickShown(*m_app, QStringLiteral("browseButton")));
        QVERIFY(RealSession::waitFor([this] {
            return m_app->popoverIsOpen() && RealSession::inputFocus() == quint64(popover()->winId());
        }));
    }

    void rightClickWhileOpenShowsTheMenuAtOnce() {
        start();
        openFromIcon();
        RealSession::click(m_icon.center(), Qt::RightButton);
        QMenu *menu = m_app->delegate()->rightClickMenu();
        QVERIFY(RealSession::waitFor([&] { return menu->isVisible(); }));
        QVERIFY(m_app->popoverIsClosed());
        QCOMPARE(QApplication::activePopupWidget(), menu);
        // The menu's Settings opens the popover on the settings screen.
        QVERIFY(RealSession::chooseFromMenu(QStringLiteral("Settings")));
        QVERIFY(RealSession::waitFor([this] { return m_app->popoverIsOpen(); }));
        QCOMPARE(content()->screen().kind(), PopoverScreen::Kind::Settings);
    }

    // The embedded icon's menu opens under the icon, not over it and the panel where the click was.
    void theMenuOpensUnderTheIcon() {
        start();
        RealSession::click(QPoint(m_icon.center().x(), m_icon.top() + 2), Qt::RightButton);
        QMenu *menu = m_app->delegate()->rightClickMenu();
        QVERIFY(RealSession::waitFor([&] { return menu->isVisible(); }));
        RealSession::settle();
        RealSession::screenshot(QStringLiteral("menu-under-icon"));
        const QRect placed = menu->geometry();
        const QString where = QStringLiteral("menu at %1,%2 %3x%4, icon at %5,%6 %7x%8")
                                  .arg(placed.x())
                                  .arg(placed.y())
                                  .arg(placed.width())
                                  .arg(placed.height())
                                  .arg(m_icon.x())
                                  .arg(m_icon.y())
                                  .arg(m_icon.width())
                                  .arg(m_icon.height());
        QVERIFY2(placed.top() > m_icon.bottom(), qPrintable(where));
        QVERIFY2(placed.top() - m_icon.bottom() <= 8, qPrintable(where));
        QVERIFY2(placed.left() <= m_icon.right() && placed.right() >= m_icon.left(), qPrintable(where));
        QVERIFY(RealSession::chooseFromMenu(QStringLiteral("Settings")));
        QVERIFY(RealSession::waitFor([this] { return m_app->popoverIsOpen(); }));
    }

    void outlineWithAndWithoutACompositor_data() {
        QTest::addColumn<bool>("compositor");
        QTest::addColumn<bool>("blur");
        QTest::newRow("nothing composites") << false << false;
        QTest::newRow("a compositor") << true << false;
        QTest::newRow("a compositor that blurs") << true << true;
    }

    // The popover's corners show the desktop, with a compositor or without one; where the compositor
    // offers to blur behind windows, the popover asks for it over its rounded outline.
    void outlineWithAndWithoutACompositor() {
        QFETCH(bool, compositor);
        QFETCH(bool, blur);
        pid_t compositorPid = 0;
        const auto stopCompositor = qScopeGuard([&] {
            if (compositorPid)
                RealSession::stopProgram(compositorPid);
            if (blur)
                RealSession::startProgram({"xprop", "-root", "-remove", "_KDE_NET_WM_BLUR_BEHIND_REGION"});
            QVERIFY(RealSession::waitFor([] { return !WindowCompositing::isActive(); }));
        });
        if (compositor) {
            compositorPid = RealSession::startProgram({"xcompmgr"});
            QVERIFY(RealSession::waitFor([] { return WindowCompositing::isActive(); }));
        }
        // The compositor's blur puts its property on the root window while it runs.
        if (blur) {
            RealSession::startProgram({"xprop", "-root", "-f", "_KDE_NET_WM_BLUR_BEHIND_REGION", "32c",
                                       "-set", "_KDE_NET_WM_BLUR_BEHIND_REGION", "0"});
            QVERIFY(RealSession::waitFor([] { return WindowCompositing::blursBehindWindows(); }));
        }
        QCOMPARE(WindowCompositing::blursBehindWindows(), blur);
        // A light desktop, on which black corners would show.
        const auto darkDesktop = qScopeGuard([] { setDesktopColour(0x000000); });
        setDesktopColour(0xdddddd);
        start();
        openFromIcon();
        QVERIFY(RealSession::waitFor([this] { return content()->slideOffset() == 0; }));
        RealSession::settle();
        const QRect window = popover()->geometry();
        // A compositor draws on its own time: the popover shows once an empty place of it is dark, the
        // desktop again once that place is light.
        const QPoint empty = window.bottomLeft() + QPoint(20, -20);
        QImage shown;
        QVERIFY(RealSession::waitFor([&] {
            shown = RealSession::grabScreen();
            return qGray(shown.pixel(empty)) < 60;
        }));
        const QString name = QString::fromUtf8(QTest::currentDataTag()).replace(' ', '-');
        RealSession::screenshot(QStringLiteral("outline-") + name);
        const QRegion blurred = blurRegion(popover());
        popover()->performClose();
        QImage desktop;
        QVERIFY(RealSession::waitFor([&] {
            desktop = RealSession::grabScreen();
            return qGray(desktop.pixel(empty)) > 100;
        }));
        // Outside the outline of radius 10: each corner pixel and its neighbours along the edges.
        for (const QPoint &corner :
             {window.topLeft(), window.topRight(), window.bottomLeft(), window.bottomRight()}) {
            const QPoint inward((corner.x() == window.left() ? 1 : -1),
                                (corner.y() == window.top() ? 1 : -1));
            for (const QPoint &pixel : {corner, corner + QPoint(inward.x() * 2, 0),
                                        corner + QPoint(0, inward.y() * 2), corner + inward}) {
                QVERIFY2(shown.pixel(pixel) == desktop.pixel(pixel),
                         qPrintable(QStringLiteral("(%1, %2): %3 where the desktop shows %4")
                                        .arg(pixel.x())
                                        .arg(pixel.y())
                                        .arg(shown.pixel(pixel), 8, 16, QLatin1Char('0'))
                                        .arg(desktop.pixel(pixel), 8, 16, QLatin1Char('0'))));
            }
        }
        QCOMPARE(blurred, blur ? BackgroundModifier::outlineRegion(window.size(), 10, true) : QRegion());
    }
};

TOLVIN_SESSION_TEST_MAIN(TestSessionPopover)
#include "tst_SessionPopover.moc"
