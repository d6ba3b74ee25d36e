#include "AppFixture.h"
#include "BusyLoops.h"
#include "RealSession.h"

#include "App/AppDelegate.h"
#include "App/Popover.h"
#include "Views/ContentView.h"

#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(RealSession::WindowManager)

namespace {
// Two other programs' windows side by side, below the popover's place under the tray, and a spot of the
// bare desktop.
constexpr QRect leftArea{60, 420, 360, 160};
constexpr QRect rightArea{480, 420, 360, 160};
constexpr QPoint desktop{700, 700};
} // namespace

// The popover under real window managers and an embedding tray: it opens on every click on the icon and
// closes whenever the user goes elsewhere, and after every close the keys reach the window the user
// expects. Every case runs under each window manager of the table.
class TestSessionFocus : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> m_app;
    QString m_windowManagerName;
    QRect m_icon;
    RealSession::OtherWindow m_left;
    RealSession::OtherWindow m_right;
    // What each window is expected to have logged.
    QByteArray m_leftLog;
    QByteArray m_rightLog;
    // Where the window manager and the X server disagree.
    QByteArray m_unknownLog;

    Popover *popover() const { return m_app->popover(); }
    bool hasKeyboard() const { return QGuiApplication::focusWindow() == popover()->windowHandle(); }

    // The other windows, the right one last (it has the keyboard), then the application under the tray.
    void start() {
        m_left = RealSession::startOtherWindow(leftArea);
        m_right = RealSession::startOtherWindow(rightArea);
        QVERIFY(m_left.pid && m_right.pid);
        m_leftLog = m_rightLog = "ready\n";
        m_app->start();
        m_icon = RealSession::trayIconGeometry(m_app->delegate()->statusBarItem());
        QVERIFY(!m_icon.isEmpty());
    }

    void openFromIcon(const QString &step) {
        RealSession::click(m_icon.center());
        QVERIFY2(RealSession::waitFor([this] { return m_app->popoverIsOpen() && hasKeyboard(); }),
                 qPrintable(step + QStringLiteral(": did not open with the keyboard")));
    }

    // Clicks one of the two windows and waits until the click has reached it: a window manager that gives
    // a window the keyboard when it is clicked holds the press until it has, and the keyboard given back
    // as the popover closes may be all there is to see before.
    void clickWindow(QByteArray *log, const QString &step) {
        const bool left = log == &m_leftLog;
        RealSession::click((left ? leftArea : rightArea).center());
        log->append("click 1\n");
        const QString &file = left ? m_left.log : m_right.log;
        QVERIFY2(RealSession::waitFor([&] { return TestSandbox::readFile(file) == *log; }),
                 qPrintable(step + QStringLiteral(": the click did not reach the window")));
    }

    // The window of the two that the window manager says is active, once it agrees with the X server on
    // where the keyboard is; null when it says none is.
    QByteArray *logOfActiveWindow() {
        const auto logOf = [this](const QRect &area) -> QByteArray * {
            if (area.contains(leftArea.center()))
                return &m_leftLog;
            if (area.contains(rightArea.center()))
                return &m_rightLog;
            return nullptr;
        };
        const auto agreed = [&]() -> QByteArray * {
            const quint64 active = RealSession::activeWindowId();
            const quint64 focus = RealSession::inputFocus();
            QByteArray *log = logOf(RealSession::windowArea(active));
            const bool agree = active ? focus == active : logOf(RealSession::windowArea(focus)) == nullptr;
            return agree ? log : &m_unknownLog;
        };
        // The same across a round trip through the X server: not a moment on the window manager's way.
        QByteArray *log = &m_unknownLog;
        RealSession::waitFor([&] {
            log = agreed();
            RealSession::settle();
            return log != &m_unknownLog && agreed() == log;
        });
        return log;
    }

    // A key typed now reaches the window given, which the window manager says is the active one, and
    // nothing else gets anything; with no window given, none gets it and the window manager says none is
    // active.
    void keyReaches(Qt::Key key, QByteArray *log, const QString &step) {
        QVERIFY2(logOfActiveWindow() == log,
                 qPrintable(step + QStringLiteral(": window %1 is active, %2 has the keyboard")
                                       .arg(RealSession::activeWindowId(), 0, 16)
                                       .arg(RealSession::inputFocus(), 0, 16)));
        RealSession::key(key);
        if (log)
            log->append(QByteArray(1, char('a' + (key - Qt::Key_A))) + '\n');
        const auto logsAsExpected = [this] {
            return TestSandbox::readFile(m_left.log) == m_leftLog &&
                   TestSandbox::readFile(m_right.log) == m_rightLog;
        };
        const bool arrived = RealSession::waitFor(logsAsExpected);
        QVERIFY2(arrived, qPrintable(QStringLiteral("%1: left window got [%2], right window [%3]")
                                         .arg(step, QString::fromLatin1(TestSandbox::readFile(m_left.log)),
                                              QString::fromLatin1(TestSandbox::readFile(m_right.log)))));
    }

private Q_SLOTS:
    void initTestCase_data() {
        QTest::addColumn<RealSession::WindowManager>("windowManager");
        QTest::newRow("openbox") << RealSession::WindowManager::Openbox;
        QTest::newRow("icewm") << RealSession::WindowManager::Icewm;
    }

    void init() {
        QFETCH_GLOBAL(RealSession::WindowManager, windowManager);
        m_windowManagerName = windowManager == RealSession::WindowManager::Openbox ? QStringLiteral("openbox")
                                                                                   : QStringLiteral("icewm");
        RealSession::startWindowManager(windowManager);
        RealSession::startTrayHost();
        m_app = std::make_unique<AppFixture>();
    }

    void cleanup() {
        RealSession::screenshotIfFailed();
        if (QWidget *menu = QApplication::activePopupWidget(); menu && menu != popover())
            menu->close();
        m_app.reset();
        RealSession::stopProgram(m_left.pid);
        RealSession::stopProgram(m_right.pid);
        m_left = m_right = {};
        RealSession::stopWindowManager();
        RealSession::moveTo(QPoint(5, 790));
    }

    // On a machine kept busy, the icon opens the popover on every click, however the last close came: a
    // second click on the icon, Escape, a click on the desktop, on the window that had the keyboard, on the
    // other window, a right click on the icon and Escape on its menu. After each close a key reaches the
    // window that had the keyboard, or the one just clicked; a click on the desktop leaves it where the
    // window manager puts it (openbox takes it from every window), and the window manager knows where.
    void everyClickOnTheIconOpensItWhileTheMachineIsBusy() {
        start();
        const BusyLoops busy;
        QByteArray *keys = &m_rightLog;
        for (int toggle = 0; toggle < 20; ++toggle) {
            const QString step = QStringLiteral("toggle %1").arg(toggle + 1);
            openFromIcon(step);
            if (QTest::currentTestFailed())
                return;
            if (toggle == 0)
                RealSession::screenshot(QStringLiteral("focus-open-") + m_windowManagerName);
            QByteArray *clicked = nullptr;
            switch (toggle % 6) {
            case 0:
                RealSession::click(m_icon.center());
                break;
            case 1:
                RealSession::key(Qt::Key_Escape);
                break;
            case 2:
                RealSession::click(desktop);
                break;
            case 3:
                // Where the click on the desktop left no window with the keyboard (openbox), the icon
                // closes it again: a click on a window there is the next step's.
                if (keys)
                    clicked = keys;
                else
                    RealSession::click(m_icon.center());
                break;
            case 4:
                clicked = keys == &m_leftLog ? &m_rightLog : &m_leftLog;
                break;
            case 5: {
                RealSession::click(m_icon.center(), Qt::RightButton);
                QMenu *menu = m_app->delegate()->rightClickMenu();
                QVERIFY2(RealSession::waitFor([&] { return menu->isVisible(); }), qPrintable(step));
                RealSession::key(Qt::Key_Escape);
                QVERIFY2(RealSession::waitFor([&] { return !menu->isVisible(); }), qPrintable(step));
                break;
            }
            }
            if (clicked) {
                keys = clicked;
                clickWindow(keys, step);
                if (QTest::currentTestFailed())
                    return;
            }
            QVERIFY2(RealSession::waitFor([this] { return m_app->popoverIsClosed(); }), qPrintable(step));
            RealSession::settle();
            if (toggle % 6 == 2)
                keys = logOfActiveWindow();
            keyReaches(Qt::Key(Qt::Key_A + toggle), keys, step);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // After a click on the desktop, which may leave the keyboard with no window (openbox), the popover
    // opens from the icon and a click on a window closes it and gives that window the keyboard, round
    // after round on a busy machine.
    void aWindowClickedAfterTheDesktopGetsTheKeyboard() {
        start();
        const BusyLoops busy;
        for (int round = 0; round < 14; ++round) {
            const QString step = QStringLiteral("round %1").arg(round + 1);
            RealSession::click(desktop);
            QVERIFY2(logOfActiveWindow() != &m_unknownLog, qPrintable(step));
            openFromIcon(step);
            if (QTest::currentTestFailed())
                return;
            QByteArray *clicked = round % 2 ? &m_leftLog : &m_rightLog;
            clickWindow(clicked, step);
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(RealSession::waitFor([this] { return m_app->popoverIsClosed(); }), qPrintable(step));
            RealSession::settle();
            keyReaches(Qt::Key(Qt::Key_A + round), clicked, step);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // The keyboard going to another window closes the popover; the keys go where the window manager sent
    // them, and it knows where. The icon's next click opens the popover again with the keyboard.
    void theKeyboardGoingElsewhereClosesIt_data() {
        QTest::addColumn<QString>("elsewhere");
        QTest::newRow("Alt+Tab") << QStringLiteral("switch");
        QTest::newRow("next workspace and back") << QStringLiteral("workspace");
        QTest::newRow("a window coming up") << QStringLiteral("window");
    }

    void theKeyboardGoingElsewhereClosesIt() {
        QFETCH(QString, elsewhere);
        start();
        openFromIcon(QStringLiteral("first open"));
        if (elsewhere == QLatin1String("switch")) {
            // The window manager's switcher takes the keyboard while Alt is held: the popover has
            // closed before the switch ends.
            bool closedWhileSwitching = false;
            RealSession::key(Qt::Key_Tab, Qt::AltModifier, [&] {
                closedWhileSwitching = RealSession::waitFor([this] { return m_app->popoverIsClosed(); });
            });
            QVERIFY(closedWhileSwitching);
        } else if (elsewhere == QLatin1String("workspace")) {
            RealSession::key(Qt::Key_Right, Qt::ControlModifier | Qt::AltModifier);
            QVERIFY(RealSession::waitFor([this] { return m_app->popoverIsClosed(); }));
            RealSession::key(Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier);
        } else {
            const QRect area(300, 250, 300, 120);
            const RealSession::OtherWindow third = RealSession::startOtherWindow(area);
            const auto stopThird = qScopeGuard([&] { RealSession::stopProgram(third.pid); });
            QVERIFY(third.pid);
            QVERIFY(RealSession::waitFor([this] { return m_app->popoverIsClosed(); }));
            QVERIFY(
                RealSession::waitFor([&] { return RealSession::activeWindow().contains(area.center()); }));
            RealSession::key(Qt::Key_K);
            QVERIFY2(RealSession::waitFor([&] { return TestSandbox::readFile(third.log) == "ready\nk\n"; }),
                     TestSandbox::readFile(third.log).constData());
            openFromIcon(QStringLiteral("second open"));
            return;
        }
        QVERIFY(RealSession::waitFor([this] { return m_app->popoverIsClosed(); }));
        QByteArray *keys = nullptr;
        QVERIFY(RealSession::waitFor([&] {
            keys = logOfActiveWindow();
            return keys == &m_leftLog || keys == &m_rightLog;
        }));
        // Alt+Tab went to one of the two; coming back from the other workspace, the one that had it.
        if (elsewhere == QLatin1String("workspace"))
            QCOMPARE(keys, &m_rightLog);
        keyReaches(Qt::Key_K, keys, elsewhere);
        openFromIcon(QStringLiteral("second open"));
    }

    // A window manager may name the next workspace before the windows of the one left behind have gone
    // (kwin): the popover closes and leaves the keyboard to it. Given to the window that had it, which no
    // window manager hides here, the keyboard would stay there unknown to the window manager once the user
    // is back.
    void aWorkspaceSwitchLeavesTheKeyboardToTheWindowManager() {
        RealSession::stopWindowManager();
        RealSession::nameActiveWindow(0);
        RealSession::nameCurrentDesktop(0);
        start();
        openFromIcon(QStringLiteral("open"));
        RealSession::nameCurrentDesktop(1);
        QVERIFY(RealSession::waitFor([this] { return m_app->popoverIsClosed(); }));
        RealSession::settle();
        QVERIFY2(!RealSession::windowArea(RealSession::inputFocus()).contains(rightArea.center()),
                 "the window left behind has the keyboard");
    }

    // Taken again when its own chooser has closed, the keyboard still goes back to the window that had it
    // before the popover opened, also where no window manager gave that window the keyboard meanwhile.
    void theKeyboardGoesBackToItsFirstHolderAfterItsOwnChooser() {
        RealSession::stopWindowManager();
        RealSession::nameActiveWindow(0);
        start();
        openFromIcon(QStringLiteral("open"));
        QVERIFY(RealSession::clickShown(*m_app, QStringLiteral("addButton")));
        // The chooser runs its own event loop until it closes: it is cancelled from there once it shows.
        QTimer cancel;
        connect(&cancel, &QTimer::timeout, this, [&cancel] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (dialog && dialog->isVisible()) {
                cancel.stop();
                dialog->reject();
            }
        });
        cancel.start(10);
        QVERIFY(RealSession::clickShown(*m_app, QStringLiteral("browseButton")));
        QVERIFY(RealSession::waitFor([this] { return m_app->popoverIsOpen() && hasKeyboard(); }));
        RealSession::key(Qt::Key_Escape);
        QVERIFY(RealSession::waitFor([this] { return m_app->popoverIsClosed(); }));
        RealSession::settle();
        QVERIFY2(RealSession::windowArea(RealSession::inputFocus()).contains(rightArea.center()),
                 qPrintable(QStringLiteral("%1 has the keyboard").arg(RealSession::inputFocus(), 0, 16)));
    }

    // A window manager that writes on the windows it sees, as kwin does, changes nothing: the icon's next
    // click opens the popover with the keyboard again.
    void reopensWithTheKeyboardWhereTheWindowManagerMarksEveryWindow() {
        start();
        openFromIcon(QStringLiteral("first open"));
        RealSession::markEveryWindow();
        RealSession::click(m_icon.center());
        QVERIFY(RealSession::waitFor([this] { return m_app->popoverIsClosed(); }));
        keyReaches(Qt::Key_M, &m_rightLog, QStringLiteral("closed"));
        openFromIcon(QStringLiteral("second open"));
    }

    // Tolvin's own folder chooser takes the keyboard without closing the popover; when it closes, the
    // popover has the keyboard again, and keeps it once the window manager has let the chooser go, time
    // after time on a busy machine. Its Escape then gives the keyboard back to the window that had it before.
    void itsOwnFolderChooserGivesTheKeyboardBack() {
        start();
        const BusyLoops busy;
        openFromIcon(QStringLiteral("open"));
        QVERIFY(RealSession::clickShown(*m_app, QStringLiteral("addButton")));
        for (int round = 0; round < 6; ++round) {
            const QString step = QStringLiteral("chooser %1").arg(round + 1);
            bool chooserHadKeyboard = false;
            quint64 chooser = 0;
            // The chooser runs its own event loop until it closes: it is answered from there, once it shows.
            std::function<void()> answer = [&] {
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                if (!dialog) {
                    QTimer::singleShot(10, this, answer);
                    return;
                }
                chooserHadKeyboard = RealSession::waitFor([&] {
                    return dialog->isVisible() && dialog->windowHandle() == QGuiApplication::focusWindow() &&
                           (chooser = RealSession::activeWindowId()) == dialog->winId();
                });
                RealSession::key(Qt::Key_Escape);
            };
            QTimer::singleShot(0, this, answer);
            QVERIFY(RealSession::clickShown(*m_app, QStringLiteral("browseButton")));
            QVERIFY2(chooserHadKeyboard, qPrintable(step));
            QVERIFY2(RealSession::waitFor([this] { return m_app->popoverIsOpen() && hasKeyboard(); }),
                     qPrintable(step));
            QVERIFY2(RealSession::waitFor([&] { return RealSession::activeWindowId() != chooser; }),
                     qPrintable(step));
            RealSession::settle();
            QVERIFY2(RealSession::inputFocus() == quint64(popover()->winId()),
                     qPrintable(step + QStringLiteral(": %1 has the keyboard, window %2 is active")
                                           .arg(RealSession::inputFocus(), 0, 16)
                                           .arg(RealSession::activeWindowId(), 0, 16)));
        }
        RealSession::screenshot(QStringLiteral("focus-after-chooser-") + m_windowManagerName);
        QVERIFY(m_app->popoverIsOpen());
        RealSession::key(Qt::Key_Escape);
        QVERIFY(RealSession::waitFor([this] { return m_app->popoverIsClosed(); }));
        keyReaches(Qt::Key_E, &m_rightLog, QStringLiteral("after the chooser"));
    }

    // Without a tray the popover is an ordinary window: clicks elsewhere and other windows taking the
    // keyboard leave it shown; its own close asks the application to quit.
    void theWindowWithoutATrayGoesOnlyWhenClosed() {
        RealSession::stopTrayHost();
        m_left = RealSession::startOtherWindow(leftArea);
        QVERIFY(m_left.pid);
        m_app->delegate()->setTrayHostWait(0ms);
        m_app->start();
        QVERIFY(RealSession::waitFor([this] { return m_app->popoverIsOpen(); }));
        QCOMPARE(popover()->mode(), Popover::Mode::Window);
        QSignalSpy closeRequested(popover(), &Popover::windowCloseRequested);
        RealSession::click(desktop);
        RealSession::click(leftArea.center());
        QVERIFY(
            RealSession::waitFor([this] { return TestSandbox::readFile(m_left.log) == "ready\nclick 1\n"; }));
        RealSession::key(Qt::Key_Tab, Qt::AltModifier);
        RealSession::settle();
        RealSession::screenshot(QStringLiteral("focus-window-without-tray-") + m_windowManagerName);
        QVERIFY(m_app->popoverIsOpen());
        QCOMPARE(closeRequested.count(), 0);
        // On its title bar.
        RealSession::click(
            QPoint(popover()->frameGeometry().center().x(), popover()->frameGeometry().top() + 8));
        QVERIFY(RealSession::waitFor([this] { return hasKeyboard(); }));
        RealSession::key(Qt::Key_F4, Qt::AltModifier);
        QVERIFY(RealSession::waitFor([&] { return closeRequested.count() == 1; }));
    }
};

TOLVIN_SESSION_TEST_MAIN(TestSessionFocus)
#include "tst_SessionFocus.moc"
