#include "HeldProcess.h"
#include "ScreenImage.h"
#include "TestRecords.h"
#include "TestSandbox.h"

#include "App/AppDelegate.h"
#include "App/Popover.h"
#include "Platform/SystemPrograms.h"
#include "Services/EnvironmentStore.h"
#include "Services/PortScanner.h"
#include "Views/ContentView.h"
#include "Views/Helpers/ActionRow.h"
#include "Views/Helpers/Capsule.h"
#include "Views/Helpers/SearchBar.h"
#include "Views/Helpers/UserTextLabel.h"
#include "Views/LazyRowStack.h"
#include "Views/MainPopoverSizing.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedLayout>

#include <algorithm>
#include <functional>
#include <memory>

using ScreenSetup = std::function<void(AppDelegate &, ContentView &)>;
Q_DECLARE_METATYPE(ScreenSetup)

namespace {

// The desktop fonts the screens are drawn for: GNOME's, KDE's and most distributions' sans-serif faces.
const QStringList desktopFamilies = {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans"),
                                     QStringLiteral("Cantarell"), QStringLiteral("Liberation Sans")};

QString described(const QWidget *widget) {
    const QRect box = widget->geometry();
    return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
        .arg(QLatin1String(widget->metaObject()->className()), widget->objectName())
        .arg(box.x())
        .arg(box.y())
        .arg(box.width())
        .arg(box.height());
}

// The shown widgets that the layout places, also through its nested layouts.
QList<const QWidget *> laidOutWidgets(const QLayout *layout) {
    QList<const QWidget *> widgets;
    for (int index = 0; index < layout->count(); ++index) {
        QLayoutItem *item = layout->itemAt(index);
        if (const QWidget *widget = item->widget(); widget && !widget->isHidden())
            widgets.append(widget);
        else if (const QLayout *nested = item->layout())
            widgets.append(laidOutWidgets(nested));
    }
    return widgets;
}

// What does not fit the screen at rest: a scroll area with something to scroll, a widget that reaches out
// of its parent, widgets of one layout laid over each other, a label's text wider than the label (texts
// that are cut with an ellipsis are laid by UserTextLabel, which never draws wider than itself).
QStringList overflows(const QWidget *screen) {
    QStringList found;
    for (const QWidget *widget : screen->findChildren<QWidget *>()) {
        // A stack lays its layers over each other on purpose.
        if (widget->isVisibleTo(screen) && widget->layout() &&
            !qobject_cast<QStackedLayout *>(widget->layout())) {
            const QList<const QWidget *> laidOut = laidOutWidgets(widget->layout());
            for (qsizetype first = 0; first < laidOut.size(); ++first) {
                for (qsizetype second = first + 1; second < laidOut.size(); ++second) {
                    if (laidOut.at(first)->geometry().intersects(laidOut.at(second)->geometry()))
                        found.append(QStringLiteral("%1 over %2")
                                         .arg(described(laidOut.at(first)), described(laidOut.at(second))));
                }
            }
        }
    }
    for (const QWidget *widget : screen->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(screen) || widget->isWindow())
            continue;
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(widget);
            area && area->verticalScrollBar()->maximum() > 0)
            found.append(QStringLiteral("%1 scrolls by %2")
                             .arg(described(widget))
                             .arg(area->verticalScrollBar()->maximum()));
        if (!widget->parentWidget()->rect().contains(widget->geometry()))
            found.append(
                QStringLiteral("%1 outside %2").arg(described(widget), described(widget->parentWidget())));
        const auto *label = qobject_cast<const QLabel *>(widget);
        if (label && !qobject_cast<const UserTextLabel *>(label) && !label->wordWrap() &&
            !label->text().isEmpty() &&
            label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width())
            found.append(QStringLiteral("%1 text \"%2\" is %3 wide")
                             .arg(described(widget), label->text())
                             .arg(label->fontMetrics().horizontalAdvance(label->text())));
    }
    return found;
}

} // namespace

// Every screen keeps its controls' sizes and fits its popover, without scrolling, whatever face and size
// the desktop gives the application's font.
class TestScreenFit : public QObject {
    Q_OBJECT

private:
    using Setup = ScreenSetup;

    std::unique_ptr<AppDelegate> m_delegate;
    // The process of the records a screen shows as running; it outlives the application.
    HeldProcess m_process;
    QFont m_desktopFont;

    void addScreens(const QString &family, int pointSize) {
        const QString font = family + QLatin1Char(' ') + QString::number(pointSize);
        const auto row = [&](const char *screen, const Setup &setup) {
            QTest::newRow(qPrintable(QLatin1String(screen) + QLatin1String(", ") + font))
                << family << pointSize << QString::fromLatin1(screen) << setup;
        };
        row("list-empty", [](AppDelegate &, ContentView &) {});
        row("list-four", [this](AppDelegate &delegate, ContentView &) {
            EnvironmentStore *store = delegate.environmentStore();
            for (const char *name : {"api", "web", "worker", "docs"})
                store->add(TestRecords::environment(QLatin1String(name)));
            store->setRunning(store->environments().first().id, m_process.pid());
        });
        row("list-open-folder", [this](AppDelegate &delegate, ContentView &content) {
            EnvironmentStore *store = delegate.environmentStore();
            const EnvironmentFolder folder = TestRecords::folder(QStringLiteral("Backend services"));
            store->addFolder(folder);
            for (const char *name : {"api", "queue", "mailer"})
                store->add(TestRecords::environment(QLatin1String(name), folder.id));
            store->add(TestRecords::environment(QStringLiteral("frontend")));
            store->setRunning(store->environments().first().id, m_process.pid());
            content.toggleExpand(folder.id);
        });
        row("detail", [this](AppDelegate &delegate, ContentView &content) {
            DevEnvironment api = TestRecords::environment(
                QStringLiteral("A rather long environment name that needs two lines"), std::nullopt,
                QStringLiteral("npm run dev -- --host 0.0.0.0 --port 3000 --strictPort --open false"));
            api.port = 3000;
            delegate.environmentStore()->add(api);
            delegate.environmentStore()->setRunning(api.id, m_process.pid());
            content.navigate(PopoverScreen::detail(api), false);
        });
        row("detail-editing-icon", [](AppDelegate &delegate, ContentView &content) {
            const DevEnvironment api = TestRecords::environment(QStringLiteral("api"));
            delegate.environmentStore()->add(api);
            content.navigate(PopoverScreen::detail(api), false);
            QVERIFY(QTest::qWaitFor([&] { return content.slideOffset() == 0.0; }, 20'000));
            auto *icon = content.screenWidget()->findChild<QAbstractButton *>(QStringLiteral("iconButton"));
            QVERIFY(icon);
            icon->click();
            const QWidget *editor =
                content.screenWidget()->findChild<QWidget *>(QStringLiteral("iconEditor"));
            const QWidget *editorContent = editor->findChild<QWidget *>(QStringLiteral("iconEditorContent"));
            QVERIFY(editorContent);
            QVERIFY(QTest::qWaitFor(
                [&] { return editor->isVisible() && editor->height() == editorContent->height(); }, 20'000));
        });
        row("detail-delete-alert", [](AppDelegate &delegate, ContentView &content) {
            const DevEnvironment api = TestRecords::environment(QStringLiteral("api"));
            delegate.environmentStore()->add(api);
            content.navigate(PopoverScreen::detail(api), false);
            QVERIFY(QTest::qWaitFor([&] { return content.slideOffset() == 0.0; }, 20'000));
            auto *remove =
                content.screenWidget()->findChild<QAbstractButton *>(QStringLiteral("deleteButton"));
            QVERIFY(remove);
            remove->click();
            QVERIFY(QTest::qWaitFor(
                [&] { return content.findChild<QWidget *>(QStringLiteral("alertOverlay")) != nullptr; },
                20'000));
        });
        row("ports", [](AppDelegate &delegate, ContentView &content) {
            PortScanner *scanner = delegate.portScanner();
            QSignalSpy scanning(scanner, &PortScanner::isScanningChanged);
            content.setSelectedTab(AppTab::Ports);
            QVERIFY(QTest::qWaitFor([&] { return scanning.count() >= 2 && !scanner->isScanning(); }, 20'000));
            // Four ports, those of the stand-in lister: the list shows its search bar.
            QCOMPARE(scanner->filteredPorts().size(), 4);
            // The popover takes the height of the ports found on a later turn.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return delegate.popover()->height() == qMax(200, MainPopoverSizing::portsTabHeight(4));
                },
                20'000));
        });
        row("form-with-folder", [](AppDelegate &delegate, ContentView &content) {
            const EnvironmentFolder folder = TestRecords::folder(QStringLiteral("Backend"));
            delegate.environmentStore()->addFolder(folder);
            DevEnvironment api = TestRecords::environment(QStringLiteral("api"), folder.id);
            api.port = 3000;
            delegate.environmentStore()->add(api);
            content.navigate(PopoverScreen::form(FormMode::edit(api)), false);
        });
        row("folder-form", [](AppDelegate &delegate, ContentView &content) {
            const EnvironmentFolder folder = TestRecords::folder(QStringLiteral("Backend"));
            delegate.environmentStore()->addFolder(folder);
            content.navigate(PopoverScreen::folderForm(FolderFormMode::edit(folder)), false);
        });
        row("folders-list", [](AppDelegate &delegate, ContentView &content) {
            for (const char *name : {"Backend", "Frontend", "Tools"})
                delegate.environmentStore()->addFolder(TestRecords::folder(QLatin1String(name)));
            content.navigate(PopoverScreen::foldersList(), false);
        });
        row("port-detail", [](AppDelegate &, ContentView &content) {
            PortInfo port;
            port.port = 54321;
            port.pid = 4242;
            port.fd = QStringLiteral("23u");
            port.processName = QStringLiteral("postgres");
            port.address = QStringLiteral("[2001:0db8:85a3:0000:0000:8a2e:0370:7334]");
            port.user = QStringLiteral("service-account-for-the-build-farm");
            port.command =
                QStringLiteral("/usr/lib/postgresql/15/bin/postgres -D /var/lib/postgresql/15/main");
            port.processType = ProcessType::Database;
            content.navigate(PopoverScreen::portDetail(port), false);
        });
        row("settings",
            [](AppDelegate &, ContentView &content) { content.navigate(PopoverScreen::settings(), false); });
    }

    // Starts the application with the desktop's font set to the data row's family and size, and shows the
    // screen that the row's setup leads to, at rest.
    QWidget *showScreen() {
        QFETCH(QString, family);
        QFETCH(int, pointSize);
        QFETCH(Setup, setup);
        QApplication::setFont(QFont(family, pointSize));
        if (QFontInfo(QApplication::font()).family() != family) {
            qWarning("%s is not installed (scripts/setup.sh installs it)", qPrintable(family));
            return nullptr;
        }
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->applicationDidFinishLaunching();
        auto *content = m_delegate->popover()->findChild<ContentView *>(QStringLiteral("contentView"));
        if (!content)
            return nullptr;
        setup(*m_delegate, *content);
        // At rest: the screen has slid in, a new tab has faded in, the popover has taken the height the
        // screen asks for, and the list's rows have faded in.
        const bool atRest = QTest::qWaitFor(
            [&] {
                const QList<LazyRowStack *> lists = content->findChildren<LazyRowStack *>();
                const QWidget *crossFade = content->findChild<QWidget *>(QStringLiteral("fadingPicture"));
                const int height = qBound(200, content->currentScreenHeight(), 1000);
                return content->slideOffset() == 0.0 && !(crossFade && crossFade->isVisible()) &&
                       m_delegate->popover()->height() == height &&
                       std::all_of(lists.cbegin(), lists.cend(), [](const LazyRowStack *rows) {
                           const QList<QWidget *> built = rows->builtWidgets();
                           return std::none_of(built.cbegin(), built.cend(),
                                               [](const QWidget *row) { return row->graphicsEffect(); });
                       });
            },
            20'000);
        QCoreApplication::processEvents();
        m_delegate->popover()->grab();
        return atRest ? content->screenWidget() : nullptr;
    }

private Q_SLOTS:
    void initTestCase() {
        m_desktopFont = QApplication::font();
        // The ports screen lists what a stand-in lister prints, whatever the machine listens on. The
        // process id names no process, so no command line of the machine shows.
        const QByteArray pid = QByteArray::number(TestSandbox::endedPid());
        QByteArray listing = "COMMAND PID USER FD TYPE DEVICE SIZE/OFF NODE NAME\n";
        for (const char *port : {"node 3000", "vite 5173", "java 8080", "postgres 5432"}) {
            const QList<QByteArray> words = QByteArray(port).split(' ');
            listing +=
                words[0] + ' ' + pid + " dev 12u IPv4 0x1 0t0 TCP 127.0.0.1:" + words[1] + " (LISTEN)\n";
        }
        const QString lister = TestSandbox::makeFolder(QStringLiteral("lister")) + QStringLiteral("/lsof");
        TestSandbox::writeExecutable(lister, "#!/bin/sh\nprintf '%s' '" + listing + "'\n");
        SystemPrograms::setLsof(lister);
    }

    void cleanup() {
        if (m_delegate)
            TestRecords::clear(*m_delegate->environmentStore());
        m_delegate.reset();
        QApplication::setFont(m_desktopFont);
    }

    void screensFitInEveryDesktopFont_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<Setup>("setup");
        for (const QString &family : desktopFamilies) {
            addScreens(family, 9);
            addScreens(family, 11);
        }
    }

    void screensFitInEveryDesktopFont() {
        QFETCH(QString, family);
        QFETCH(int, pointSize);
        QFETCH(QString, screen);
        QWidget *shown = showScreen();
        QVERIFY(shown);
        QWidget *popover = m_delegate->popover();
        QVERIFY(ScreenImage::save(
            popover->grab().toImage(),
            QStringLiteral("fit-%1-%2-%3").arg(screen, family).arg(pointSize).replace(' ', '-')));
        const QStringList found = overflows(popover);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("\n    "))));

        // The controls keep their own heights, whatever the font.
        for (const SearchBar *bar : shown->findChildren<SearchBar *>()) {
            if (bar->isVisibleTo(popover))
                QCOMPARE(bar->height(), 25);
        }
        for (const QWidget *box : shown->findChildren<QWidget *>(QStringLiteral("formFieldBox")))
            QCOMPARE(box->height(), 7 + 16 + 7);
        for (const Capsule *capsule : popover->findChildren<Capsule *>()) {
            if (capsule->isVisibleTo(popover))
                QCOMPARE(capsule->height(), 1 + 11 + 1);
        }
        for (const ActionRow *row : shown->findChildren<ActionRow *>())
            QCOMPARE(row->height(), 8 + 16 + 8);

        // The icon of the detail screen and the folder form stands 45 below the screen's top: the
        // header's line of 13-pixel text with 10 above and below, the divider and 8.
        if (screen == QLatin1String("detail") || screen == QLatin1String("folder-form")) {
            const QWidget *icon = shown->findChild<QWidget *>(QStringLiteral("iconButton"));
            QVERIFY(icon);
            QCOMPARE(icon->mapTo(shown, QPoint(0, 0)).y(), 45);
        }
        // A header's title stands on the line of its Back or Cancel button.
        for (const char *titleName : {"foldersTitle", "settingsTitle", "formTitle"}) {
            const QWidget *title = shown->findChild<QWidget *>(QLatin1String(titleName));
            const QWidget *back = shown->findChild<QWidget *>(QStringLiteral("backButton"));
            if (!back)
                back = shown->findChild<QWidget *>(QStringLiteral("cancelButton"));
            if (!title || !back)
                continue;
            const auto middle = [shown](const QWidget *widget) {
                return QRectF(widget->mapTo(shown, QPoint(0, 0)), widget->size()).center().y();
            };
            QVERIFY2(qAbs(middle(title) - middle(back)) <= 1,
                     qPrintable(QStringLiteral("%1 at %2, Back at %3")
                                    .arg(titleName)
                                    .arg(middle(title))
                                    .arg(middle(back))));
        }
        // The cells of one line of the port grid put their captions on one line.
        if (screen == QLatin1String("port-detail")) {
            const QWidget *grid = shown->findChild<QWidget *>(QStringLiteral("portDetailGrid"));
            QVERIFY(grid);
            for (const auto &[left, right] :
                 {std::pair("gridCellPort", "gridCellPID"), std::pair("gridCellAddress", "gridCellUser"),
                  std::pair("gridCellFD", "gridCellType")}) {
                const auto captionTop = [grid](const char *cell) {
                    const QWidget *box = grid->findChild<QWidget *>(QLatin1String(cell));
                    const QLabel *caption = box ? box->findChild<QLabel *>() : nullptr;
                    return caption ? caption->mapTo(grid, QPoint(0, 0)).y() : -1;
                };
                QVERIFY(captionTop(left) >= 0);
                QCOMPARE(captionTop(right), captionTop(left));
            }
        }
    }

    void tabStopsOnlyOnFieldsThatShowTheirFocus_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<Setup>("setup");
        addScreens(desktopFamilies.first(), 9);
    }

    // A text field shows its caret; nothing else of the popover draws a focus, so Tab never stops
    // anywhere else (a scroll area, a button), where the next keys would act unseen.
    void tabStopsOnlyOnFieldsThatShowTheirFocus() {
        QWidget *shown = showScreen();
        QVERIFY(shown);
        QWidget *popover = m_delegate->popover();
        popover->show();
        popover->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(popover));
        const QList<QLineEdit *> fields = shown->findChildren<QLineEdit *>();
        QSet<QWidget *> stops;
        for (int press = 0; press < 12; ++press) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : popover, Qt::Key_Tab);
            QWidget *focus = QApplication::focusWidget();
            if (!focus)
                continue;
            QVERIFY2(qobject_cast<QLineEdit *>(focus), qPrintable(described(focus)));
            stops.insert(focus);
        }
        for (QLineEdit *field : fields) {
            if (field->isVisibleTo(shown) && field->isEnabled() && !field->isReadOnly() &&
                field->focusPolicy() & Qt::TabFocus)
                QVERIFY2(stops.contains(field), qPrintable(described(field)));
        }
    }
};

TOLVIN_TEST_MAIN(TestScreenFit)
#include "tst_ScreenFit.moc"
