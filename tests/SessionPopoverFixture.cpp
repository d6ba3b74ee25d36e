/*
 * Drives the application's popover through a real tray icon, one fresh AppFixture per case. init
 * creates the fixture. start launches it and records the icon's screen rectangle and a
 * TopLevelWatch. openFromIcon clicks that rectangle through the X server and waits for the
 * popover, so start must run before it. cleanup screenshots a failed case, closes stray popups,
 * drops the watch before the application and parks the pointer.
 */
#include "SessionPopoverFixture.h"

#include "RealSession.h"

#include "App/AppDelegate.h"
#include "Views/EnvironmentsListView.h"
#include "Views/LazyRowStack.h"

#include <QApplication>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

#include <algorithm>

void SessionPopoverFixture::start() {
    m_app->start();
    QCOMPARE(popover()->mode(), Popover::Mode::Popup);
    m_icon = RealSession::trayIconGeometry(m_app->delegate()->statusBarItem());
    QVERIFY(!m_icon.isEmpty());
    m_watch = std::make_unique<TopLevelWatch>(popover());
}

void SessionPopoverFixture::openFromIcon() {
    // The spy collects the icon's activation reasons, so a popover that never opens is reported
    // with what the icon received.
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

EnvironmentRowView *SessionPopoverFixture::environmentRow(const QString &name) const {
    const QList<EnvironmentRowView *> rows = popover()->findChildren<EnvironmentRowView *>();
    for (EnvironmentRowView *row : rows) {
        // Only visible rows count, so a hidden row with the same name is skipped; the first match
        // wins, and nullptr comes back when none shows.
        if (row->isVisible() && row->environment().name == name)
            return row;
    }
    return nullptr;
}

bool SessionPopoverFixture::rowsSettled() const {
    const auto *list = content()->findChild<EnvironmentsListView *>();
    const QList<QWidget *> rows = list ? list->rows()->builtWidgets() : QList<QWidget *>();
    // A row that still carries a graphics effect counts as coming or going; with no list found
    // there are no rows, which counts as settled.
    return std::none_of(rows.cbegin(), rows.cend(), [](const QWidget *row) { return row->graphicsEffect(); });
}

void SessionPopoverFixture::init() {
    m_app = std::make_unique<AppFixture>();
}

void SessionPopoverFixture::cleanup() {
    RealSession::screenshotIfFailed();
    // Closes any other open popup before teardown; the popover itself goes with the application.
    if (QWidget *menu = QApplication::activePopupWidget(); menu && menu != popover())
        menu->close();
    // The watch goes first, so windows shown while the application ends are not recorded.
    m_watch.reset();
    m_app.reset();
    // The next case starts with the pointer away from everything.
    RealSession::moveTo(QPoint(5, 790));
}
