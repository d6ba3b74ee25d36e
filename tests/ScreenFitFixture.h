/*
 * Data-driven checks that each popover screen fits in each desktop font. addScreenColumns declares
 * the columns and addScreens adds one row per screen, each carrying a setup function. showScreen
 * launches a fresh AppDelegate in the row's font, runs the setup and waits until sliding, fading
 * and resizing have stopped. closeScreen, run from cleanup after every row, empties the store,
 * destroys the application and restores the font saved in initTestCase.
 */
#pragma once

#include "HeldProcess.h"
#include "TestRecords.h"

#include "App/AppDelegate.h"
#include "App/Popover.h"
#include "Platform/SystemPrograms.h"
#include "Services/EnvironmentStore.h"
#include "Services/PortScanner.h"
#include "Views/ContentView.h"
#include "Views/Helpers/HoverRow.h"
#include "Views/MainPopoverSizing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QObject>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

using ScreenSetup = std::function<void(AppDelegate &, ContentView &)>;
// Lets a std::function travel through a QTest data column and come back out through QFETCH.
Q_DECLARE_METATYPE(ScreenSetup)

// The desktop fonts the screens are drawn for: GNOME's, KDE's and most distributions' sans-serif faces.
inline const QStringList desktopFamilies = {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans"),
                                            QStringLiteral("Cantarell"), QStringLiteral("Liberation Sans")};

// The widget's class, name and place, for a failure's message.
QString described(const QWidget *widget);

// Every screen in each desktop font: the application starts afresh for each screen, with the ports screen
// listing what a stand-in lister prints.
class ScreenFitFixture : public QObject {
    Q_OBJECT

protected:
    using Setup = ScreenSetup;

    // A fresh application for each row, made in showScreen and destroyed in closeScreen.
    std::unique_ptr<AppDelegate> m_delegate;
    // The process of the records a screen shows as running; it outlives the application.
    HeldProcess m_process;
    // The application font as initTestCase found it, put back after each row so the next row
    // starts from it.
    QFont m_desktopFont;

    // The names and order here must match both the << order in addScreens and the QFETCH names in
    // showScreen.
    static void addScreenColumns() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<Setup>("setup");
    }

    // except: screens left out (where a text wraps by the face's widths, what lies below it moves with it).
    void addScreens(const QString &family, int pointSize, const QStringList &except = {}) {
        // Example: family "DejaVu Sans" at 10 points gives the suffix "DejaVu Sans 10", so a row
        // is named "list-four, DejaVu Sans 10".
        const QString font = family + QLatin1Char(' ') + QString::number(pointSize);
        // Captures except and font by reference, which is sound only because the lambda is called
        // within addScreens.
        const auto row = [&](const char *screen, const Setup &setup) {
            if (except.contains(QLatin1String(screen)))
                return;
            QTest::newRow(qPrintable(QLatin1String(screen) + QLatin1String(", ") + font))
                << family << pointSize << QString::fromLatin1(screen) << setup;
        };
        row("list-empty", [](AppDelegate &, ContentView &) {});
        // Four top-level environments, the first marked as running under the held process's pid,
        // so one row shows the running state.
        row("list-four", [this](AppDelegate &delegate, ContentView &) {
            EnvironmentStore *store = delegate.environmentStore();
            for (const char *name : {"api", "web", "worker", "docs"})
                store->add(TestRecords::environment(QLatin1String(name)));
            store->setRunning(store->environments().first().id, m_process.pid());
        });
        // Three environments inside an expanded folder plus one outside it, with the first added
        // marked as running, so the list mixes nested and top-level rows.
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
        // A long name and command test wrapping in the detail screen; the pid makes the detail
        // show a running environment.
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
            // The icon button is looked up only after the slide has ended; waiting for the
            // editor's height to equal its content's height means its opening animation is done.
            QVERIFY(QTest::qWaitFor([&] { return content.slideOffset() == 0.0; }, 20'000));
            auto *icon = content.screenWidget()->findChild<QAbstractButton *>(QStringLiteral("iconButton"));
            QVERIFY(icon);
            icon->click();
            const QWidget *editor =
                content.screenWidget()->findChild<QWidget *>(QStringLiteral("iconEditor"));
            const QWidget *editorContent = editor->findChild<QWidget *>(QStringLiteral("iconEditorContent"));
            QVERIFY(editorContent);
            // A failed QVERIFY returns from this setup lambda, not from the test function, and
            // QTest still records the failure.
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
            // The confirmation appears as an alertOverlay child of the content view, not of the
            // screen widget.
            QVERIFY(QTest::qWaitFor(
                [&] { return content.findChild<QWidget *>(QStringLiteral("alertOverlay")) != nullptr; },
                20'000));
        });
        row("ports", [](AppDelegate &delegate, ContentView &content) {
            PortScanner *scanner = delegate.portScanner();
            // isScanningChanged fires once when the scan starts and once when it ends, so two
            // signals with scanning off mark the end of the first scan.
            QSignalSpy scanning(scanner, &PortScanner::isScanningChanged);
            content.setSelectedTab(AppTab::Ports);
            QVERIFY(QTest::qWaitFor([&] { return scanning.count() >= 2 && !scanner->isScanning(); }, 20'000));
            // Four ports, those of the stand-in lister: the list shows its search bar.
            QCOMPARE(scanner->filteredPorts().size(), 4);
            // The popover takes the height of the ports found on a later turn.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    const int ports = int(scanner->filteredPorts().size());
                    // The popover height is never below 200; for four ports it follows
                    // portsTabHeight(4) unless that is smaller than 200.
                    return qRound(delegate.popover()->contentSize().height()) ==
                           qMax(200, MainPopoverSizing::portsTabHeight(ports));
                },
                20'000));
        });
        // Opens the edit form of an environment that belongs to a folder, so the form shows its
        // folder choice filled in.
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
        row("folders-empty", [](AppDelegate &, ContentView &content) {
            content.navigate(PopoverScreen::foldersList(), false);
        });
        row("folders-list", [](AppDelegate &delegate, ContentView &content) {
            for (const char *name : {"Backend", "Frontend", "Tools"})
                delegate.environmentStore()->addFolder(TestRecords::folder(QLatin1String(name)));
            content.navigate(PopoverScreen::foldersList(), false);
        });
        // Long command and path values test wrapping on the port detail screen, which reads the
        // port directly rather than from a scan.
        row("port-detail", [](AppDelegate &, ContentView &content) {
            const PortInfo port = TestRecords::portWithLongValues(
                QStringLiteral("postgres"),
                QStringLiteral("/usr/lib/postgresql/15/bin/postgres -D /var/lib/postgresql/15/main"),
                ProcessType::Database);
            content.navigate(PopoverScreen::portDetail(port), false);
        });
        row("settings",
            [](AppDelegate &, ContentView &content) { content.navigate(PopoverScreen::settings(), false); });
    }

    // Starts the application with the desktop's font set to the family and size, and shows the screen
    // that the setup leads to, at rest.
    QWidget *showScreen(const QString &family, int pointSize, const Setup &setup) {
        QApplication::setFont(QFont(family, pointSize));
        // Qt substitutes another face when a family is missing, so a different resolved family
        // means the font is not installed; the row then gets nullptr.
        if (QFontInfo(QApplication::font()).family() != family) {
            qWarning("%s is not installed (scripts/setup.sh installs it)", qPrintable(family));
            return nullptr;
        }
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->applicationDidFinishLaunching();
        // Found by object name; without it the row gets nullptr and the setup never runs.
        auto *content = m_delegate->popover()->findChild<ContentView *>(QStringLiteral("contentView"));
        if (!content)
            return nullptr;
        // Setup runs after launch, so it sees the delegate's store, scanner and popover as they
        // exist once the application has started.
        setup(*m_delegate, *content);
        // At rest: the screen has slid in, a new tab has faded in, the popover has taken the height the
        // screen asks for, and the list's rows and search bar have faded in.
        const bool atRest = QTest::qWaitFor(
            [&] {
                const QList<QWidget *> widgets = content->findChildren<QWidget *>();
                const QWidget *crossFade = content->findChild<QWidget *>(QStringLiteral("fadingPicture"));
                // The expected height clamps the screen's wanted height to 200..1000: 150 gives
                // 200, 1200 gives 1000.
                const int height = qBound(200, content->currentScreenHeight(), 1000);
                // Any graphics effect left on a widget outside a HoverRow's own parts counts as a
                // fade still running.
                return content->slideOffset() == 0.0 && !(crossFade && crossFade->isVisible()) &&
                       qRound(m_delegate->popover()->contentSize().height()) == height &&
                       std::none_of(widgets.cbegin(), widgets.cend(), [](const QWidget *widget) {
                           // A row's own parts keep theirs for the hover.
                           return widget->graphicsEffect() &&
                                  !qobject_cast<HoverRow *>(widget->parentWidget());
                       });
            },
            20'000);
        QCoreApplication::processEvents();
        // Renders the popover once more after pending events have been processed; the image is
        // discarded.
        m_delegate->popover()->grab();
        // Gives nullptr when the wait timed out, even if a screen is visible.
        return atRest ? content->screenWidget() : nullptr;
    }

    // The data row's screen in the data row's font.
    QWidget *showScreen() {
        // The names must match those declared in addScreenColumns.
        QFETCH(QString, family);
        QFETCH(int, pointSize);
        QFETCH(Setup, setup);
        return showScreen(family, pointSize, setup);
    }

    void closeScreen() {
        if (m_delegate)
            TestRecords::clear(*m_delegate->environmentStore());
        m_delegate.reset();
        QApplication::setFont(m_desktopFont);
    }

private Q_SLOTS:
    void initTestCase();
    // Calls closeScreen after every row, so each row starts without an application and with the
    // saved font.
    void cleanup();
};
