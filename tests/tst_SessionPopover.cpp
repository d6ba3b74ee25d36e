#include "AnimationClock.h"
#include "AppFixture.h"
#include "CrossFade.h"
#include "FileSizeLimit.h"
#include "RealSession.h"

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

// The running instance of the program; 0 when none runs.
pid_t runningInstance(const QString &program) {
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() ==
            QFileInfo(program).canonicalFilePath())
            return pid_t(pid.toInt());
    }
    return 0;
}

// The session, the controlling terminal and the standard input of a process, as "SESSION TERMINAL INPUT".
QByteArray terminalOf(pid_t pid) {
    const QString folder = QStringLiteral("/proc/%1").arg(pid);
    const QByteArray stat = TestSandbox::readFile(folder + QStringLiteral("/stat"));
    // Fields 4 and 5 after the name: the session and the controlling terminal.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.value(3) + ' ' + fields.value(4) + ' ' +
           QFile::encodeName(QFileInfo(folder + QStringLiteral("/fd/0")).symLinkTarget());
}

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

// Records every parentless widget that is shown: while the popover is open one would take its grab.
class TopLevelWatch : public QObject {
public:
    explicit TopLevelWatch(const QWidget *popover)
        : m_popover(popover) {
        QCoreApplication::instance()->installEventFilter(this);
    }

    QStringList shown;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            const auto *widget = static_cast<QWidget *>(watched);
            if (widget != m_popover && widget->isWindow() && !widget->parentWidget())
                shown.append(QString::fromLatin1(widget->metaObject()->className()) + ' ' +
                             widget->objectName());
        }
        return false;
    }

private:
    const QWidget *m_popover;
};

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

// The popover under a real tray icon, driven through the X server.
class TestSessionPopover : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<TopLevelWatch> m_watch;
    QRect m_icon;

    Popover *popover() const { return m_app->popover(); }
    ContentView *content() const { return m_app->content(); }
    EnvironmentStore *store() const { return m_app->store(); }
    qreal popoverHeight() const { return popover()->contentSize().height(); }

    void start() {
        m_app->start();
        QCOMPARE(popover()->mode(), Popover::Mode::Popup);
        m_icon = RealSession::trayIconGeometry(m_app->delegate()->statusBarItem());
        QVERIFY(!m_icon.isEmpty());
        m_watch = std::make_unique<TopLevelWatch>(popover());
    }

    void openFromIcon() {
        QSignalSpy activated(m_app->delegate()->statusBarItem(), &QSystemTrayIcon::activated);
        RealSession::click(m_icon.center());
        const bool opened = RealSession::waitFor([this] { return m_app->popoverIsOpen(); });
        QStringList reasons;
        for (const QList<QVariant> &signal : activated)
            reasons.append(QString::number(signal.at(0).toInt()));
        QVERIFY2(opened, qPrintable(QStringLiteral("icon %1,%2 activated with [%3], shown %4")
                                        .arg(m_icon.x())
                                        .arg(m_icon.y())
                                        .arg(reasons.join(','))
                                        .arg(popover()->isShown())));
        // The height the root view asks for on showing is applied on the next turn.
        RealSession::settle();
    }

    EnvironmentRowView *environmentRow(const QString &name) const {
        const QList<EnvironmentRowView *> rows = popover()->findChildren<EnvironmentRowView *>();
        for (EnvironmentRowView *row : rows) {
            if (row->isVisible() && row->environment().name == name)
                return row;
        }
        return nullptr;
    }

    // No row of the environments list is still coming or going.
    bool rowsSettled() const {
        const auto *list = content()->findChild<EnvironmentsListView *>();
        const QList<QWidget *> rows = list ? list->rows()->builtWidgets() : QList<QWidget *>();
        return std::none_of(rows.cbegin(), rows.cend(),
                            [](const QWidget *row) { return row->graphicsEffect(); });
    }

private Q_SLOTS:
    void init() { m_app = std::make_unique<AppFixture>(); }

    void cleanup() {
        RealSession::screenshotIfFailed();
        if (QWidget *menu = QApplication::activePopupWidget(); menu && menu != popover())
            menu->close();
        m_watch.reset();
        m_app.reset();
        // The next case starts with the pointer away from everything.
        RealSession::moveTo(QPoint(5, 790));
    }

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

    // Every step is a click on the shown widget of that name, or "type:" and text; the popover stays
    // open throughout and ends on the screen given.
    void navigationKeepsThePopoverOpen_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<PopoverScreen::Kind>("screen");
        QTest::addColumn<int>("folders");
        QTest::addColumn<int>("environments");
        using Kind = PopoverScreen::Kind;
        QTest::newRow("toolbar Folders") << QStringList{"foldersButton"} << Kind::FoldersList << 1 << 1;
        QTest::newRow("folders list Back")
            << QStringList{"foldersButton", "backButton"} << Kind::List << 1 << 1;
        QTest::newRow("new folder, Cancel")
            << QStringList{"foldersButton", "addFolderButton", "cancelButton"} << Kind::FoldersList << 1 << 1;
        QTest::newRow("new folder, Add")
            << QStringList{"foldersButton", "addFolderButton", "nameField", "type:Tools", "confirmButton"}
            << Kind::FoldersList << 2 << 1;
        QTest::newRow("folder row opens its form, Save")
            << QStringList{"foldersButton", "folderRowButton", "confirmButton"} << Kind::FoldersList << 1
            << 1;
        QTest::newRow("folder form Delete, alert Cancel")
            << QStringList{"foldersButton", "folderRowButton", "deleteButton", "alertCancelButton"}
            << Kind::FolderForm << 1 << 1;
        QTest::newRow("folder form Delete, confirmed")
            << QStringList{"foldersButton", "folderRowButton", "deleteButton", "alertDestructiveButton"}
            << Kind::FoldersList << 0 << 1;
        QTest::newRow("new environment, Cancel")
            << QStringList{"addButton", "cancelButton"} << Kind::List << 1 << 1;
        QTest::newRow("new environment, Add")
            << QStringList{"addButton",      "nameField",      "type:web",      "commandField",
                           "type:npm start", "directoryField", "type:/srv/web", "confirmButton"}
            << Kind::List << 1 << 2;
        QTest::newRow("detail, edit form Save")
            << QStringList{"environmentRow", "editButton", "confirmButton"} << Kind::Detail << 1 << 1;
        QTest::newRow("settings, Back")
            << QStringList{"settingsButton", "backButton"} << Kind::List << 1 << 1;
        QTest::newRow("detail, Back") << QStringList{"environmentRow", "backButton"} << Kind::List << 1 << 1;
        QTest::newRow("detail, edit form Cancel")
            << QStringList{"environmentRow", "editButton", "cancelButton"} << Kind::Detail << 1 << 1;
        QTest::newRow("detail Delete, alert Cancel")
            << QStringList{"environmentRow", "deleteButton", "alertCancelButton"} << Kind::Detail << 1 << 1;
        QTest::newRow("detail Delete, confirmed")
            << QStringList{"environmentRow", "deleteButton", "alertDestructiveButton"} << Kind::List << 1
            << 0;
    }

    void navigationKeepsThePopoverOpen() {
        QFETCH(QStringList, steps);
        QFETCH(PopoverScreen::Kind, screen);
        QFETCH(int, folders);
        QFETCH(int, environments);
        const EnvironmentFolder clients = m_app->addFolder(QStringLiteral("Clients"));
        m_app->addEnvironment(QStringLiteral("api"));
        start();
        openFromIcon();
        for (const QString &step : steps) {
            if (step.startsWith(QLatin1String("type:")))
                RealSession::type(step.mid(5));
            else
                QVERIFY(RealSession::clickShown(*m_app, step));
            QVERIFY2(m_app->popoverIsOpen(), qPrintable(QStringLiteral("closed after ") + step));
            QCOMPARE(m_watch->shown, QStringList());
        }
        QTRY_COMPARE(content()->screen().kind(), screen);
        QCOMPARE(int(store()->folders().size()), folders);
        QCOMPARE(int(store()->environments().size()), environments);
        RealSession::settle();
        QVERIFY(m_app->popoverIsOpen());
    }

    // A list action pre-sizes the popover, changes the store, and the popover ends at the height the
    // size rule gives for the new state.
    void listActionsEndAtTheRulesHeight_data() {
        QTest::addColumn<QStringList>("topLevel");
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("action");
        QTest::addColumn<qreal>("height");
        QTest::newRow("duplicate one of four top-level environments")
            << QStringList{"a", "b", "c", "d"} << QStringList{} << "b"
            << "Duplicate" << 377.0;
        QTest::newRow("delete a folder with one member")
            << QStringList{"a", "b"} << QStringList{"m"} << "Clients"
            << "Delete" << 238.0;
        QTest::newRow("delete a folder with two members")
            << QStringList{"a", "b", "c", "d"} << QStringList{"m", "n"} << "Clients"
            << "Delete" << 426.0;
        QTest::newRow("delete the last environment") << QStringList{"a"} << QStringList{} << "a"
                                                     << "Delete" << 273.0;
    }

    void listActionsEndAtTheRulesHeight() {
        QFETCH(QStringList, topLevel);
        QFETCH(QStringList, members);
        QFETCH(QString, row);
        QFETCH(QString, action);
        QFETCH(qreal, height);
        for (const QString &name : topLevel)
            m_app->addEnvironment(name);
        if (!members.isEmpty()) {
            const EnvironmentFolder clients = m_app->addFolder(QStringLiteral("Clients"));
            for (const QString &name : members)
                m_app->addEnvironment(name, clients.id);
        }
        start();
        openFromIcon();
        QWidget *target = environmentRow(row);
        if (!target) {
            const QList<QWidget *> rows = popover()->findChildren<QWidget *>();
            for (QWidget *widget : rows) {
                if (widget->inherits("FolderRowView") && widget->isVisible())
                    target = widget;
            }
        }
        QVERIFY(target);
        RealSession::click(target, Qt::RightButton);
        QVERIFY(RealSession::chooseFromMenu(action));
        QVERIFY(RealSession::waitFor([&] { return popoverHeight() == height; }));
        // No later request moves it off again.
        RealSession::settle();
        QCOMPARE(popoverHeight(), height);
        QVERIFY(m_app->popoverIsOpen());
        if (auto *list = content()->findChild<EnvironmentsListView *>(); list && list->isVisible()) {
            const QList<QScrollBar *> bars = list->findChildren<QScrollBar *>();
            for (const QScrollBar *bar : bars)
                QVERIFY2(!bar->isVisible(), "a row is hidden under a scroll bar");
        }
    }

    void dragReordersLiveAndSavesOnDrop() {
        for (const QString &name :
             {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")})
            m_app->addEnvironment(name);
        start();
        openFromIcon();
        const QStringList saved = m_app->savedTopLevelNames();
        QCOMPARE(saved, (QStringList{"A", "B", "C", "D"}));
        QWidget *a = environmentRow(QStringLiteral("A"));
        QWidget *c = environmentRow(QStringLiteral("C"));
        QVERIFY(a && c);
        QStringList whileHeld;
        QStringList savedWhileHeld;
        bool openWhileHeld = false;
        // The rows passed slide to their places: with the clock held, they still stand where they were
        // when the pointer reaches C, half-way through the ease-in-out between the old and the new places,
        // and in the new ones at its end.
        const int placeOfA = a->mapTo(popover(), QPoint()).y();
        const int placeOfB = environmentRow(QStringLiteral("B"))->mapTo(popover(), QPoint()).y();
        const int placeOfC = c->mapTo(popover(), QPoint()).y();
        QStringList slide;
        AnimationClock clock;
        // The lightness of the dragged picture's corners, which nothing composites here.
        QList<int> pictureCorners;
        RealSession::drag(RealSession::centreOf(a), RealSession::centreOf(c), 16, [&] {
            RealSession::settle();
            const QImage screen = RealSession::grabScreen();
            for (const QWindow *window : QGuiApplication::topLevelWindows()) {
                if (!window->isVisible() || !window->flags().testFlag(Qt::WindowTransparentForInput))
                    continue;
                const QRect picture = window->geometry();
                for (const QPoint &corner :
                     {picture.topLeft(), picture.topRight(), picture.bottomLeft(), picture.bottomRight()})
                    pictureCorners.append(qGray(screen.pixel(corner)));
            }
            whileHeld = m_app->topLevelNames();
            savedWhileHeld = m_app->savedTopLevelNames();
            openWhileHeld = m_app->popoverIsOpen();
            for (int at = 0; at <= LazyRowStack::appearDuration; at += LazyRowStack::appearDuration / 2) {
                if (at > 0)
                    clock.step(LazyRowStack::appearDuration / 2);
                RealSession::settle();
                RealSession::screenshot(QStringLiteral("reorder-slide-%1ms").arg(at));
                slide.append(QStringLiteral("%1 ms: B %2, C %3")
                                 .arg(at)
                                 .arg(environmentRow(QStringLiteral("B"))->mapTo(popover(), QPoint()).y())
                                 .arg(environmentRow(QStringLiteral("C"))->mapTo(popover(), QPoint()).y()));
            }
        });
        const int halfStep = qRound((placeOfB - placeOfA) / 2.0);
        QCOMPARE(slide,
                 (QStringList{
                     QStringLiteral("0 ms: B %1, C %2").arg(placeOfB).arg(placeOfC),
                     QStringLiteral("100 ms: B %1, C %2").arg(placeOfA + halfStep).arg(placeOfB + halfStep),
                     QStringLiteral("200 ms: B %1, C %2").arg(placeOfA).arg(placeOfB)}));
        QVERIFY(openWhileHeld);
        QCOMPARE(pictureCorners.size(), 4);
        for (const int lightness : std::as_const(pictureCorners))
            QVERIFY2(lightness < 60, qPrintable(QStringLiteral("a corner of lightness %1").arg(lightness)));
        QCOMPARE(whileHeld, (QStringList{"B", "C", "A", "D"}));
        QCOMPARE(savedWhileHeld, saved); // nothing written while dragging
        QCOMPARE(m_app->savedTopLevelNames(), (QStringList{"B", "C", "A", "D"}));
        QVERIFY(m_app->popoverIsOpen());
        QCOMPARE(m_watch->shown, QStringList());
    }

    // Both ways the contents cross-fade over the backdrop as the screen shows them, frame by frame of the
    // animations' clock: half-way both tabs show, and no pixel of the tab's content is lighter at any
    // moment than it is at rest on one tab or the other.
    void switchingTabsFadesOverTheBackdrop() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        for (const QString &name : {QStringLiteral("api"), QStringLiteral("web"), QStringLiteral("docs")})
            m_app->addEnvironment(name);
        start();
        PortScanner *scanner = m_app->delegate()->portScanner();
        scanner->setHideSystemProcesses(false);
        QSignalSpy scanned(scanner, &PortScanner::portsChanged);
        scanner->scan();
        QVERIFY(scanned.wait(15000));
        openFromIcon();
        AnimationClock clock;
        const auto grab = [this] {
            const QRect window = popover()->geometry();
            return QGuiApplication::primaryScreen()
                ->grabWindow(0, window.x(), window.y(), window.width(), window.height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        for (const QString &tab : {QStringLiteral("portsTab"), QStringLiteral("environmentsTab")}) {
            clock.step(2 * Fade::defaultDuration);
            QVERIFY(
                RealSession::waitFor([this] { return !popover()->findChild<QWidget *>("fadingPicture"); }));
            RealSession::settle();
            const auto *list = qobject_cast<ListContentView *>(content()->screenWidget());
            QVERIFY(list);
            const QRect area(list->tabContent()->mapTo(popover(), QPoint()), list->tabContent()->size());
            const QImage before = grab();
            QVERIFY(RealSession::clickShown(*m_app, tab));
            QList<QImage> frames;
            for (int at = 16; at <= 2 * Fade::defaultDuration; at += 16) {
                clock.step(16);
                RealSession::settle();
                frames.append(grab());
            }
            QVERIFY(
                RealSession::waitFor([this] { return !popover()->findChild<QWidget *>("fadingPicture"); }));
            RealSession::settle();
            const QImage after = grab();
            const QImage &halfWay = frames.at(Fade::defaultDuration / 2 / 16 - 1);
            RealSession::screenshot(QStringLiteral("tab-switch-to-") + tab + QStringLiteral("-half-way"),
                                    halfWay);
            // Without the popover's bottom edge and corners, drawn where the height changes.
            int height = std::min(before.height(), after.height());
            for (const QImage &frame : std::as_const(frames))
                height = std::min(height, frame.height());
            const QRect compared = area & QRect(0, 0, before.width(), height - 10);
            QVERIFY(compared.height() > 100);
            QVERIFY2(CrossFade::showsBoth(before, after, halfWay, compared), qPrintable(tab));
            const QString lighter = CrossFade::lighterThanAtRest(before, after, frames, compared);
            QVERIFY2(lighter.isEmpty(), qPrintable(tab + QLatin1Char(' ') + lighter));
        }
    }

    // The folder is opened with a click and dragged up the list by its row: the release that ends the
    // drag over the row, which the drag brought under the pointer, is no click on it.
    void anOpenFolderMovedUpStaysOpen() {
        m_app->addEnvironment(QStringLiteral("A"));
        m_app->addEnvironment(QStringLiteral("B"));
        const EnvironmentFolder tools = m_app->addFolder(QStringLiteral("Tools"));
        m_app->addEnvironment(QStringLiteral("lint"), tools.id);
        m_app->addEnvironment(QStringLiteral("docs"), tools.id);
        start();
        openFromIcon();
        QCOMPARE(m_app->savedTopLevelNames(), (QStringList{"A", "B", "Tools"}));
        QVERIFY(RealSession::clickShown(*m_app, QStringLiteral("folderRowView")));
        QVERIFY(RealSession::waitFor([&] { return environmentRow(QStringLiteral("docs")) != nullptr; }));
        QVERIFY(content()->expandedFolderIds().contains(tools.id));
        // Once the members are in their places.
        QVERIFY(RealSession::waitFor([this] { return rowsSettled(); }));
        QWidget *folderRow = m_app->shownInPopover(QStringLiteral("folderRowView"));
        QWidget *a = environmentRow(QStringLiteral("A"));
        QVERIFY(folderRow && a);
        RealSession::drag(RealSession::centreOf(folderRow), RealSession::centreOf(a), 16);
        QVERIFY(RealSession::waitFor([&] {
            return m_app->savedTopLevelNames() == QStringList{"Tools", "A", "B"};
        }));
        RealSession::settle();
        QVERIFY(content()->expandedFolderIds().contains(tools.id));
        QVERIFY(environmentRow(QStringLiteral("lint")) && environmentRow(QStringLiteral("docs")));
        QVERIFY(RealSession::waitFor([this] { return rowsSettled(); }));
        RealSession::screenshot(QStringLiteral("open-folder-moved-up"));
        QVERIFY(m_app->popoverIsOpen());
    }

    void hoverEndsWhenThePointerLeavesAfterRunAndStop() {
        DevEnvironment server =
            m_app->addEnvironment(QStringLiteral("server"), std::nullopt, QStringLiteral("sleep 60"));
        server.workingDirectory = QDir::tempPath();
        store()->update(server);
        m_app->addEnvironment(QStringLiteral("worker"));
        start();
        openFromIcon();
        EnvironmentRowView *serverRow = environmentRow(QStringLiteral("server"));
        EnvironmentRowView *worker = environmentRow(QStringLiteral("worker"));
        QVERIFY(serverRow && worker);
        for (const QString &button : {QStringLiteral("runButton"), QStringLiteral("stopButton")}) {
            RealSession::moveTo(RealSession::centreOf(serverRow));
            QVERIFY(RealSession::waitFor([&] { return serverRow->isHovering(); }));
            QWidget *action = serverRow->findChild<QWidget *>(button);
            QVERIFY2(RealSession::waitFor([&] {
                         return (action = serverRow->findChild<QWidget *>(button)) && action->isVisible();
                     }),
                     qPrintable(button));
            RealSession::click(action);
            const RunStatus expected =
                button == QLatin1String("runButton") ? RunStatus::Running : RunStatus::Stopped;
            QVERIFY(RealSession::waitFor([&] { return store()->environments().first().status == expected; }));
            // Over the other row: only that one shows its hover.
            RealSession::moveTo(RealSession::centreOf(worker));
            QVERIFY(RealSession::waitFor([&] { return worker->isHovering(); }));
            RealSession::settle();
            QVERIFY2(!serverRow->isHovering(), qPrintable(button));
            const QWidget *bar = serverRow->findChild<QWidget *>(QStringLiteral("actionBar"));
            QVERIFY(!bar || !bar->isVisible());
        }
    }

    // Leaving a row, its action buttons fade out where they stood, as they faded in.
    void hoverControlsFadeOut() {
        m_app->addEnvironment(QStringLiteral("server"));
        m_app->addEnvironment(QStringLiteral("worker"));
        start();
        openFromIcon();
        EnvironmentRowView *server = environmentRow(QStringLiteral("server"));
        EnvironmentRowView *worker = environmentRow(QStringLiteral("worker"));
        QVERIFY(server && worker);
        AnimationClock clock;
        RealSession::moveTo(RealSession::centreOf(server));
        QVERIFY(RealSession::waitFor([&] { return server->isHovering(); }));
        clock.step(Fade::defaultDuration);
        RealSession::settle();
        QWidget *bar = server->findChild<QWidget *>(QStringLiteral("actionBar"));
        QVERIFY(bar && bar->isVisible());
        const QRect place(bar->mapToGlobal(QPoint()), bar->size());
        const auto inkThere = [&] {
            const QImage screen = RealSession::grabScreen();
            int ink = 0;
            for (int y = place.top(); y <= place.bottom(); ++y) {
                for (int x = place.left(); x <= place.right(); ++x)
                    ink += qGray(screen.pixel(x, y));
            }
            return ink;
        };
        const int shown = inkThere();
        RealSession::moveTo(RealSession::centreOf(worker));
        QVERIFY(RealSession::waitFor([&] { return worker->isHovering() && !server->isHovering(); }));
        RealSession::settle();
        const int leaving = inkThere();
        clock.step(Fade::defaultDuration / 2);
        RealSession::settle();
        RealSession::screenshot(QStringLiteral("hover-fade-out-halfway"));
        const int halfway = inkThere();
        clock.step(Fade::defaultDuration / 2);
        QVERIFY(RealSession::waitFor(
            [&] { return !server->findChild<QWidget *>(QStringLiteral("fadingPicture")); }));
        RealSession::settle();
        const int gone = inkThere();
        // Full when the pointer leaves, fainter half-way, gone at the end.
        QVERIFY2(shown > gone && leaving > halfway && halfway > gone,
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(shown).arg(leaving).arg(halfway).arg(gone)));
    }

    // The icon editor opens and closes inside the open popover with its move from the top edge: half-way
    // it shows the lower part of itself in a place half open, the environment's name below it moved by just
    // that much; no window of its own shows and the popover stays open.
    void iconEditorMovesInAndOutInThePopover() {
        m_app->addEnvironment(QStringLiteral("api"));
        start();
        openFromIcon();
        QVERIFY(RealSession::clickShown(*m_app, QStringLiteral("environmentRow")));
        QTRY_COMPARE(content()->screen().kind(), PopoverScreen::Kind::Detail);
        QVERIFY(RealSession::waitFor([this] { return content()->slideOffset() == 0; }));
        RealSession::settle();
        QWidget *name = m_app->shownInPopover(QStringLiteral("detailName"));
        QVERIFY(name);
        const int nameAtRest = name->mapTo(popover(), QPoint()).y();
        AnimationClock clock;
        const auto editor = [this] { return popover()->findChild<QWidget *>(QStringLiteral("iconEditor")); };
        QList<int> placesHalfWay;
        for (const QString &step : {QStringLiteral("opening"), QStringLiteral("closing")}) {
            QVERIFY(RealSession::clickShown(*m_app, QStringLiteral("iconButton")));
            QVERIFY(editor()->isVisible());
            clock.step(32);
            RealSession::settle();
            RealSession::screenshot(QStringLiteral("icon-editor-") + step + QStringLiteral("-32ms"));
            const int place = editor()->height();
            placesHalfWay.append(place);
            QCOMPARE(name->mapTo(popover(), QPoint()).y(), nameAtRest + place);
            clock.step(Fade::defaultDuration);
            RealSession::settle();
            QVERIFY2(m_app->popoverIsOpen(), qPrintable(step));
        }
        QVERIFY(!editor()->isVisible());
        QCOMPARE(name->mapTo(popover(), QPoint()).y(), nameAtRest);
        QCOMPARE(m_watch->shown, QStringList());
        const int full = popover()->findChild<QWidget *>(QStringLiteral("iconEditorContent"))->height();
        qDebug() << "place at 32 ms, opening and closing:" << placesHalfWay << "of" << full;
        for (const int place : placesHalfWay)
            QVERIFY(place > 0 && place < full);
    }

    // A row action's tooltip shows in the popover's dark palette, with its text light on it.
    void tooltipsShowInThePopoversPalette() {
        m_app->addEnvironment(QStringLiteral("server"));
        start();
        openFromIcon();
        EnvironmentRowView *row = environmentRow(QStringLiteral("server"));
        QVERIFY(row);
        RealSession::moveTo(RealSession::centreOf(row));
        QWidget *action = nullptr;
        QVERIFY(RealSession::waitFor([&] {
            return (action = row->findChild<QWidget *>(QStringLiteral("runButton"))) && action->isVisible();
        }));
        RealSession::moveTo(RealSession::centreOf(action));
        QWidget *tip = nullptr;
        QVERIFY(RealSession::waitFor([&] {
            const QWidgetList windows = QApplication::topLevelWidgets();
            const auto found = std::find_if(windows.cbegin(), windows.cend(), [](const QWidget *window) {
                return window->inherits("QTipLabel") && window->isVisible();
            });
            tip = found == windows.cend() ? nullptr : *found;
            return tip != nullptr;
        }));
        RealSession::settle();
        const QImage shown =
            RealSession::grabScreen().copy(QRect(tip->mapToGlobal(QPoint(0, 0)), tip->size()));
        RealSession::screenshot(QStringLiteral("tooltip"));
        QVERIFY(!shown.isNull());
        // Inside its one-pixel frame the tip is dark; its text is the lightest of it.
        const QColor background = shown.pixelColor(2, shown.height() / 2);
        QVERIFY2(background.lightness() < 80, qPrintable(background.name()));
        int lightest = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                lightest = qMax(lightest, shown.pixelColor(x, y).lightness());
        QVERIFY2(lightest > 195, qPrintable(QString::number(lightest)));
    }

    void hoverEndsUnderAClosedAlert_data() {
        QTest::addColumn<QString>("to");
        QTest::newRow("the header") << QString();
        QTest::newRow("another cell") << QStringLiteral("copyPathCell");
        QTest::newRow("the Run button") << QStringLiteral("runButton");
        QTest::newRow("out of the popover") << QStringLiteral("outside");
    }

    void hoverEndsUnderAClosedAlert() {
        QFETCH(QString, to);
        m_app->addEnvironment(QStringLiteral("api"));
        start();
        openFromIcon();
        QVERIFY(RealSession::clickShown(*m_app, QStringLiteral("environmentRow")));
        QVERIFY(RealSession::clickShown(*m_app, QStringLiteral("deleteButton")));
        QWidget *cancel = nullptr;
        QVERIFY(RealSession::waitFor(
            [&] { return (cancel = m_app->shownInPopover(QStringLiteral("alertCancelButton"))); }));
        const QPoint over = RealSession::centreOf(cancel);
        RealSession::click(over);
        QVERIFY(RealSession::waitFor([&] { return !m_app->shownInPopover(QStringLiteral("alertOverlay")); }));
        // The pointer moves straight on from Cancel, off the cell that lay under it.
        const QWidget *target = to.isEmpty() ? nullptr : m_app->shownInPopover(to);
        if (to == QLatin1String("outside"))
            RealSession::moveTo(popover()->frameGeometry().bottomLeft() + QPoint(-40, 40));
        else
            RealSession::moveTo(target ? RealSession::centreOf(target)
                                       : popover()->mapToGlobal(QPoint(popover()->width() / 2, 12)));
        RealSession::settle();
        const QList<HoverButton *> cells = popover()->findChildren<HoverButton *>();
        for (const HoverButton *cell : cells) {
            if (cell->isVisible())
                QVERIFY2(cell->isHovering() == (cell == target), qPrintable(cell->objectName()));
        }
    }

    void escapeOnAnAlertCancelsIt() {
        m_app->addEnvironment(QStringLiteral("api"));
        start();
        openFromIcon();
        QVERIFY(RealSession::clickShown(*m_app, QStringLiteral("environmentRow")));
        QVERIFY(RealSession::clickShown(*m_app, QStringLiteral("deleteButton")));
        QVERIFY(RealSession::waitFor(
            [&] { return m_app->shownInPopover(QStringLiteral("alertOverlay")) != nullptr; }));
        RealSession::key(Qt::Key_Escape);
        QVERIFY(RealSession::waitFor([&] { return !m_app->shownInPopover(QStringLiteral("alertOverlay")); }));
        QVERIFY(m_app->popoverIsOpen());
        QCOMPARE(content()->screen().kind(), PopoverScreen::Kind::Detail);
        QCOMPARE(store()->environments().size(), 1);
        // The next Escape closes the popover, and it reopens without the alert.
        RealSession::key(Qt::Key_Escape);
        QVERIFY(RealSession::waitFor([this] { return m_app->popoverIsClosed(); }));
        openFromIcon();
        QVERIFY(!m_app->shownInPopover(QStringLiteral("alertOverlay")));
    }

    // A change that cannot be saved (a full disk) is told in the open popover; OK ends the notice and the
    // popover stays open on its screen.
    void failedSaveNoticeEndsWithOk() {
        DevEnvironment api = m_app->addEnvironment(QStringLiteral("api"));
        start();
        openFromIcon();
        api.name = QStringLiteral("renamed");
        {
            const FileSizeLimit limit(64);
            store()->update(api);
        }
        QWidget *ok = nullptr;
        QVERIFY(RealSession::waitFor(
            [&] { return (ok = m_app->shownInPopover(QStringLiteral("alertOkButton"))); }));
        QCOMPARE(content()->findChild<AlertOverlay *>()->title(), QStringLiteral("The change was not saved"));
        RealSession::click(RealSession::centreOf(ok));
        QVERIFY(RealSession::waitFor([&] { return !m_app->shownInPopover(QStringLiteral("alertOverlay")); }));
        QVERIFY(m_app->popoverIsOpen());
        QCOMPARE(content()->screen().kind(), PopoverScreen::Kind::List);
    }

    // With a desktop font taller than DejaVu Sans (the screens fit in it, tst_ScreenFit), Tab goes from
    // text field to text field of the form only, and the form stays where it is.
    void tabStaysOnTheFormsFieldsInNotoSans() {
        const QFont desktopFont = QApplication::font();
        const auto restoreFont = qScopeGuard([&] { QApplication::setFont(desktopFont); });
        QApplication::setFont(QFont(QStringLiteral("Noto Sans"), 11));
        if (QFontInfo(QApplication::font()).family() != QLatin1String("Noto Sans"))
            QSKIP("Noto Sans, which the case draws in, is not installed");
        m_app->addFolder(QStringLiteral("Backend"));
        for (const char *name : {"api", "web", "worker", "docs"})
            m_app->addEnvironment(QLatin1String(name));
        start();
        openFromIcon();
        QVERIFY(RealSession::waitFor([this] { return rowsSettled(); }));

        QVERIFY(RealSession::clickShown(*m_app, QStringLiteral("addButton")));
        QVERIFY(RealSession::waitFor([this] {
            return content()->screen().kind() == PopoverScreen::Kind::Form && content()->slideOffset() == 0;
        }));
        RealSession::settle();
        const auto *form =
            qobject_cast<const QAbstractScrollArea *>(m_app->shownInPopover(QStringLiteral("formScroll")));
        QVERIFY(form);
        RealSession::screenshot(QStringLiteral("noto-sans-form"));
        QSet<const QWidget *> stops;
        for (int press = 0; press < 8; ++press) {
            RealSession::key(Qt::Key_Tab);
            RealSession::settle();
            const QWidget *focus = QApplication::focusWidget();
            QVERIFY2(qobject_cast<const QLineEdit *>(focus),
                     focus ? focus->metaObject()->className() : "no focus");
            stops.insert(focus);
        }
        // Name, command, directory and port.
        QCOMPARE(stops.size(), 4);
        QCOMPARE(form->verticalScrollBar()->value(), 0);
    }

    void theTerminalGetsTheKeys() {
        const QString log = TestSandbox::makeFolder(QStringLiteral("terminal")) + QStringLiteral("/keys");
        qputenv("TOLVIN_KEY_LOG", QFile::encodeName(log));
        // The system's launcher starts the test's own terminal.
        const QByteArray refusingTerminal = qgetenv("TERMINAL");
        qputenv("TERMINAL", TOLVIN_KEY_WINDOW);
        DesktopLauncher::setCurrent(nullptr);
        const auto refuseAgain = qScopeGuard([&] {
            TestSandbox::refuseDesktopPrograms();
            qputenv("TERMINAL", refusingTerminal);
        });
        // The test's standard input stands for the terminal it was started from: a pipe, whatever it was.
        int pipeEnds[2];
        QCOMPARE(pipe(pipeEnds), 0);
        const int ownInput = dup(STDIN_FILENO);
        dup2(pipeEnds[0], STDIN_FILENO);
        const auto restoreInput = qScopeGuard([&] {
            dup2(ownInput, STDIN_FILENO);
            for (const int fd : {ownInput, pipeEnds[0], pipeEnds[1]})
                close(fd);
        });
        // The stand-in ends with the case, also one that fails before its Ctrl+C.
        const auto endTerminal = qScopeGuard([] {
            if (const pid_t pid = runningInstance(QStringLiteral(TOLVIN_KEY_WINDOW)))
                ::kill(pid, SIGKILL);
        });
        // In a folder that exists, so that the terminal opens there.
        DevEnvironment api = m_app->addEnvironment(QStringLiteral("api"));
        api.workingDirectory = QDir::tempPath();
        store()->update(api);
        start();
        openFromIcon();
        EnvironmentRowView *row = environmentRow(QStringLiteral("api"));
        RealSession::moveTo(RealSession::centreOf(row));
        QWidget *terminal = nullptr;
        QVERIFY(RealSession::waitFor(
            [&] { return (terminal = row->findChild<QWidget *>(QStringLiteral("terminalButton"))); }));
        RealSession::click(terminal);
        QVERIFY(RealSession::waitFor([&] { return TestSandbox::readFile(log).startsWith("ready\n"); }));
        QVERIFY(m_app->popoverIsClosed());
        // It runs on its own: in a session of its own, without a controlling terminal, and it reads
        // nothing of the terminal the application was started from.
        const pid_t standIn = runningInstance(QStringLiteral(TOLVIN_KEY_WINDOW));
        QVERIFY(standIn);
        const QList<QByteArray> terminalState = terminalOf(standIn).split(' ');
        QCOMPARE(terminalState.size(), 3);
        QVERIFY(terminalState.at(0).toLongLong() != getsid(0));
        QCOMPARE(terminalState.at(1), QByteArray("0"));
        QCOMPARE(terminalState.at(2), QByteArray("/dev/null"));
        RealSession::moveTo(QPoint(200, 500));
        RealSession::type(QStringLiteral("ls"));
        RealSession::key(Qt::Key_C, Qt::ControlModifier);
        QVERIFY2(RealSession::waitFor([&] { return TestSandbox::readFile(log) == "ready\nl\ns\n^C\n"; }),
                 TestSandbox::readFile(log).constData());
    }

    void searchWithAnExpandedFolderShowsFullRows() {
        const EnvironmentFolder clients = m_app->addFolder(QStringLiteral("Clients"));
        m_app->addEnvironment(QStringLiteral("billing"), clients.id);
        for (const QString &name : {QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")})
            m_app->addEnvironment(name);
        start();
        openFromIcon();
        content()->toggleExpand(clients.id);
        EnvironmentRowView *member = nullptr;
        QVERIFY(RealSession::waitFor([&] { return (member = environmentRow(QStringLiteral("billing"))); }));
        // Below its expanded folder the member shows its command alone.
        QVERIFY(!member->findChild<QWidget *>(QStringLiteral("nameText")));
        QVERIFY(RealSession::clickShown(*m_app, QStringLiteral("searchField")));
        RealSession::type(QStringLiteral("bill"));
        auto *list = content()->findChild<EnvironmentsListView *>();
        QVERIFY(RealSession::waitFor([&] {
            return list->entries().size() == 1 &&
                   list->model().environment(list->entries().first()).name == "billing";
        }));
        const auto *result = list->rows()->widgetAt(0)->findChild<EnvironmentRowView *>();
        QVERIFY(result);
        // A search result is the full row, with the name the user searched for.
        QVERIFY(result->findChild<QWidget *>(QStringLiteral("nameText")));
    }

    // Long names, commands and directories without a space: the popover shows 340 wide on the screen
    // on the list, the detail screen and the form, with everything on each screen inside it.
    void longNamesKeepThePopoverItsWidth() {
        const QString unbroken =
            QStringLiteral("acmestorefrontfrontenddevserverstaging").repeated(8).left(300);
        const EnvironmentFolder folder = m_app->addFolder(QStringLiteral("folder") + unbroken);
        m_app->addEnvironment(QStringLiteral("member") + unbroken, folder.id,
                              QStringLiteral("/usr/bin/") + unbroken);
        m_app->addEnvironment(unbroken, std::nullopt, QStringLiteral("/usr/bin/") + unbroken);
        start();
        openFromIcon();
        const auto checkWidth = [this](const QString &name) {
            RealSession::waitFor([this] { return content()->slideOffset() == 0; });
            RealSession::settle();
            RealSession::screenshot(QStringLiteral("long-") + name);
            QCOMPARE(popover()->frameGeometry().width(), 340);
            QWidget *screen = content()->screenWidget();
            QCOMPARE(screen->width(), 340);
            for (const QWidget *child : screen->findChildren<QWidget *>()) {
                if (!child->isVisibleTo(screen) || child->isWindow())
                    continue;
                const int left = child->mapTo(screen, QPoint(0, 0)).x();
                QVERIFY2(left >= 0 && left + child->width() <= 340,
                         qPrintable(name + ' ' + child->objectName() + ' ' + QString::number(left) + '+' +
                                    QString::number(child->width())));
            }
        };
        content()->toggleExpand(folder.id);
        QVERIFY(RealSession::waitFor([&] { return environmentRow(QStringLiteral("member") + unbroken); }));
        const LazyRowStack *rows = content()->findChild<EnvironmentsListView *>()->rows();
        QVERIFY(RealSession::waitFor([rows] {
            const QList<QWidget *> built = rows->builtWidgets();
            return std::none_of(built.cbegin(), built.cend(),
                                [](const QWidget *row) { return row->graphicsEffect() != nullptr; });
        }));
        checkWidth(QStringLiteral("list"));
        if (QTest::currentTestFailed())
            return;
        RealSession::click(environmentRow(unbroken));
        QVERIFY(RealSession::waitFor(
            [this] { return content()->screen().kind() == PopoverScreen::Kind::Detail; }));
        checkWidth(QStringLiteral("detail"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(RealSession::clickShown(*m_app, QStringLiteral("editButton")));
        QVERIFY(
            RealSession::waitFor([this] { return content()->screen().kind() == PopoverScreen::Kind::Form; }));
        checkWidth(QStringLiteral("form"));
        QVERIFY(m_app->popoverIsOpen());
        QCOMPARE(m_watch->shown, QStringList());
    }
};

TOLVIN_SESSION_TEST_MAIN(TestSessionPopover)
#include "tst_SessionPopover.moc"
