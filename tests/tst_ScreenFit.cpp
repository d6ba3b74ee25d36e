#include "HeldProcess.h"
#include "ScreenImage.h"
#include "ScreenInk.h"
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
#include "Views/Helpers/HoverRow.h"
#include "Views/Helpers/SearchBar.h"
#include "Views/Helpers/UserTextLabel.h"
#include "Views/LazyRowStack.h"
#include "Views/MainPopoverSizing.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontInfo>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QStackedLayout>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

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

// Where each shown widget of the popover lies, by its place in the tree of widgets (class, name and rank
// among its parent's children of that class), in the popover's coordinates.
QHash<QString, QRect> verticalPlaces(const QWidget *popover) {
    QHash<QString, QRect> places;
    const std::function<void(const QWidget *, const QString &)> visit = [&](const QWidget *parent,
                                                                            const QString &path) {
        QHash<QString, int> ranks;
        for (const QObject *child : parent->children()) {
            const auto *widget = qobject_cast<const QWidget *>(child);
            if (!widget || !widget->isVisibleTo(popover) || widget->isWindow())
                continue;
            const QString kind =
                QLatin1String(widget->metaObject()->className()) + QLatin1Char(':') + widget->objectName();
            const QString place =
                path + QLatin1Char('/') + kind + QLatin1Char('#') + QString::number(ranks[kind]++);
            places.insert(place, QRect(widget->mapTo(popover, QPoint(0, 0)), widget->size()));
            visit(widget, place);
        }
    };
    visit(popover, QString());
    return places;
}

// Set in a run of this test of its own on a screen of another size or scale (runAtScreen).
const char *const screenCheckVariable = "TOLVIN_SCREEN_CHECK";

// Runs one test function of this executable in a process of its own, on the offscreen screen of the size
// and scale given (Qt takes both only at its start). Gives the run's output; empty when it passed.
QString runAtScreen(const QString &function, QSize screen, qreal scale) {
    const QString config = TestSandbox::makeFolder(QStringLiteral("screen")) + QStringLiteral("/screen.json");
    TestSandbox::writeFile(config, QStringLiteral("{\"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, "
                                                  "\"width\": %1, \"height\": %2, \"logicalDpi\": 96, "
                                                  "\"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                                       .arg(screen.width())
                                       .arg(screen.height())
                                       .toUtf8());
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
    environment.insert(QLatin1String(screenCheckVariable), QStringLiteral("1"));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {function});
    if (!run.waitForFinished(240'000))
        return QStringLiteral("did not end");
    if (run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0)
        return {};
    // What failed, and where.
    QStringList failures;
    for (const QString &line : QString::fromLocal8Bit(run.readAll()).split(u'\n')) {
        if (line.startsWith(QLatin1String("FAIL!")) || line.trimmed().startsWith(QLatin1String("Loc:")))
            failures.append(line);
    }
    return failures.isEmpty() ? QStringLiteral("the run failed") : failures.join(u'\n');
}

// The horizontal lines of a picture: runs of rows of device pixels that lie on the backdrop (a row of
// the backdrop's colour above and below them) and are each of one other colour across the middle of the
// popover. Each as "top+rows", with "blended" where its rows differ in colour.
QStringList horizontalLines(const QImage &image) {
    const qreal ratio = image.devicePixelRatio();
    const int left = qRound(80 * ratio);
    const int right = image.width() - qRound(20 * ratio);
    const QRgb backdrop = image.pixel(image.width() / 2, image.height() - qRound(6 * ratio));
    const auto rowColour = [&](int y) -> std::optional<QRgb> {
        const QRgb first = image.pixel(left, y);
        for (int x = left + 1; x < right; ++x) {
            if (image.pixel(x, y) != first)
                return std::nullopt;
        }
        return first;
    };
    QStringList lines;
    for (int y = 1; y < image.height() - 1; ++y) {
        const std::optional<QRgb> colour = rowColour(y);
        if (!colour || *colour == backdrop || rowColour(y - 1) != backdrop)
            continue;
        int end = y + 1;
        bool blended = false;
        for (std::optional<QRgb> next; end < image.height() && (next = rowColour(end)) && *next != backdrop;
             ++end)
            blended = blended || *next != *colour;
        if (end < image.height() && rowColour(end) == backdrop)
            lines.append(QStringLiteral("%1+%2%3").arg(y).arg(end - y).arg(blended ? " blended" : ""));
        y = end;
    }
    return lines;
}

void passesAtScreen(const char *function, QSize screen, qreal scale) {
    const QString failed = runAtScreen(QLatin1String(function), screen, scale);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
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

    static void addScreenColumns() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<Setup>("setup");
    }

    // except: screens left out (where a text wraps by the face's widths, what lies below it moves with it).
    void addScreens(const QString &family, int pointSize, const QStringList &except = {}) {
        const QString font = family + QLatin1Char(' ') + QString::number(pointSize);
        const auto row = [&](const char *screen, const Setup &setup) {
            if (except.contains(QLatin1String(screen)))
                return;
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
                    const int ports = int(scanner->filteredPorts().size());
                    return qRound(delegate.popover()->contentSize().height()) ==
                           qMax(200, MainPopoverSizing::portsTabHeight(ports));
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
        row("folders-empty", [](AppDelegate &, ContentView &content) {
            content.navigate(PopoverScreen::foldersList(), false);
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

    // Starts the application with the desktop's font set to the family and size, and shows the screen
    // that the setup leads to, at rest.
    QWidget *showScreen(const QString &family, int pointSize, const Setup &setup) {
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
        // screen asks for, and the list's rows and search bar have faded in.
        const bool atRest = QTest::qWaitFor(
            [&] {
                const QList<QWidget *> widgets = content->findChildren<QWidget *>();
                const QWidget *crossFade = content->findChild<QWidget *>(QStringLiteral("fadingPicture"));
                const int height = qBound(200, content->currentScreenHeight(), 1000);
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
        m_delegate->popover()->grab();
        return atRest ? content->screenWidget() : nullptr;
    }

    // The data row's screen in the data row's font.
    QWidget *showScreen() {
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

    void cleanup() { closeScreen(); }

    void screensFitInEveryDesktopFont_data() {
        addScreenColumns();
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
        for (const auto &[name, height] :
             {std::pair("systemToggle", 5 + 12 + 5), std::pair("addEnvironmentButton", 4 + 16 + 4),
              std::pair("newFolderButton", 26), std::pair("alertCancelButton", 4 + 16 + 4),
              std::pair("alertDestructiveButton", 4 + 16 + 4)}) {
            for (const QWidget *button : popover->findChildren<QWidget *>(QLatin1String(name))) {
                if (button->isVisibleTo(popover))
                    QCOMPARE(button->height(), height);
            }
        }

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
        // A header's title and the texts of its buttons stand on one baseline, the lowest row of strong ink
        // of texts without descenders.
        const QImage image = ScreenInk::flattened(popover->grab().toImage());
        QStringList baselines;
        for (const char *name : {"foldersTitle", "settingsTitle", "formTitle", "backButton", "cancelButton",
                                 "confirmButton", "editButton"}) {
            const QWidget *widget = shown->findChild<QWidget *>(QLatin1String(name));
            if (!widget || !widget->isVisibleTo(popover))
                continue;
            const auto *button = qobject_cast<const QAbstractButton *>(widget);
            const auto *label = qobject_cast<const QLabel *>(widget);
            const QString text = button ? button->text() : label ? label->text() : QString();
            QRect area(widget->mapTo(popover, QPoint(0, 0)), widget->size());
            // A button's text ends at its right edge, after its symbol; a title's may be centred.
            const int advance = widget->fontMetrics().horizontalAdvance(text);
            if (button)
                area.setLeft(area.right() + 1 - advance);
            else if (label->alignment() & Qt::AlignHCenter)
                area = QRect(area.left() + (area.width() - advance) / 2, area.top(), advance, area.height());
            // Round letters reach a little below the baseline, in faint ink.
            const QList<int> rows = ScreenInk::rowsWithInk(image, area, 0.5);
            QVERIFY2(!rows.isEmpty(), name);
            baselines.append(QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(rows.last()));
        }
        for (const QString &baseline : std::as_const(baselines))
            QVERIFY2(baseline.section(u' ', 1) == baselines.first().section(u' ', 1),
                     qPrintable(baselines.join(QStringLiteral(", "))));
        // A text field's text starts where the folder menu's does.
        if (screen == QLatin1String("form-with-folder")) {
            auto *name = shown->findChild<QLineEdit *>(QStringLiteral("nameField"));
            const auto *folder = shown->findChild<QWidget *>(QStringLiteral("folderMenuText"));
            QVERIFY(name && folder);
            name->setText(QStringLiteral("Backend"));
            name->setCursorPosition(0);
            name->clearFocus();
            const QImage typed = ScreenInk::flattened(popover->grab().toImage());
            const auto firstInkColumn = [&](const QWidget *widget) {
                const QRect area(widget->mapTo(popover, QPoint(0, 0)), widget->size());
                const QImage turned = typed.copy(area).transformed(QTransform().rotate(90));
                return area.left() + ScreenInk::rowsWithInk(turned, turned.rect()).value(0, -1);
            };
            QCOMPARE(firstInkColumn(name), firstInkColumn(folder));
        }
        // The detail header's delete and Edit buttons stand the default spacing of a row apart.
        if (screen.startsWith(QLatin1String("detail"))) {
            const QWidget *remove = shown->findChild<QWidget *>(QStringLiteral("deleteButton"));
            const QWidget *edit = shown->findChild<QWidget *>(QStringLiteral("editButton"));
            QVERIFY(remove && edit);
            QCOMPARE(edit->x() - (remove->x() + remove->width()), 8);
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

    void controlsKeepTheirPlacesInEveryDesktopFont_data() {
        addScreenColumns();
        for (const QString &family : desktopFamilies.mid(1))
            addScreens(family, 11, {QStringLiteral("detail-delete-alert")});
    }

    // Heights and lines come from the screens' own figures, never from the font: every widget stands at
    // the height, and is as high, as in DejaVu Sans at 9 points.
    void controlsKeepTheirPlacesInEveryDesktopFont() {
        QFETCH(QString, family);
        QFETCH(int, pointSize);
        QFETCH(Setup, setup);
        QWidget *shown = showScreen(desktopFamilies.first(), 9, setup);
        QVERIFY(shown);
        const QHash<QString, QRect> reference = verticalPlaces(m_delegate->popover());
        closeScreen();
        shown = showScreen(family, pointSize, setup);
        QVERIFY(shown);
        const QHash<QString, QRect> places = verticalPlaces(m_delegate->popover());
        QStringList differing;
        for (auto it = places.cbegin(); it != places.cend(); ++it) {
            const QRect was = reference.value(it.key());
            if (reference.contains(it.key()) &&
                (was.y() != it.value().y() || was.height() != it.value().height()))
                differing.append(QStringLiteral("%1: y %2 height %3, in DejaVu Sans y %4 height %5")
                                     .arg(it.key())
                                     .arg(it.value().y())
                                     .arg(it.value().height())
                                     .arg(was.y())
                                     .arg(was.height()));
        }
        std::sort(differing.begin(), differing.end());
        for (const QString &difference : std::as_const(differing))
            qWarning("%s", qPrintable(difference));
        QVERIFY2(differing.isEmpty(), "widgets lie elsewhere than in DejaVu Sans (above)");
    }

    void textFieldsDrawTheirGlyphsWhole_data() {
        addScreenColumns();
        for (const QString &family : desktopFamilies) {
            const QList<QPair<const char *, Setup>> screens = {
                {"list-four",
                 [](AppDelegate &delegate, ContentView &) {
                     for (const char *name : {"api", "web", "worker", "docs"})
                         delegate.environmentStore()->add(TestRecords::environment(QLatin1String(name)));
                 }},
                {"form",
                 [](AppDelegate &delegate, ContentView &content) {
                     delegate.environmentStore()->addFolder(TestRecords::folder(QStringLiteral("Backend")));
                     content.navigate(PopoverScreen::form(FormMode::create()), false);
                 }},
                {"folder-form",
                 [](AppDelegate &, ContentView &content) {
                     content.navigate(PopoverScreen::folderForm(FolderFormMode::create()), false);
                 }},
                {"detail-editing-icon",
                 [](AppDelegate &delegate, ContentView &content) {
                     const DevEnvironment api = TestRecords::environment(QStringLiteral("api"));
                     delegate.environmentStore()->add(api);
                     content.navigate(PopoverScreen::detail(api), false);
                     QVERIFY(QTest::qWaitFor([&] { return content.slideOffset() == 0.0; }, 20'000));
                     content.screenWidget()
                         ->findChild<QAbstractButton *>(QStringLiteral("iconButton"))
                         ->click();
                     const auto *editor =
                         content.screenWidget()->findChild<QWidget *>(QStringLiteral("iconEditor"));
                     const auto *editorContent =
                         editor->findChild<QWidget *>(QStringLiteral("iconEditorContent"));
                     QVERIFY(QTest::qWaitFor(
                         [&] { return editor->isVisible() && editor->height() == editorContent->height(); },
                         20'000));
                 }},
            };
            for (const auto &[screen, setup] : screens)
                QTest::newRow(qPrintable(QLatin1String(screen) + QLatin1String(", ") + family))
                    << family << 10 << QString::fromLatin1(screen) << setup;
        }
    }

    // Descenders, accents and rings are drawn whole in every text field and its placeholder: as many rows
    // of ink as QPainter draws for the same text in the field's font, within the field's box.
    void textFieldsDrawTheirGlyphsWhole() {
        QWidget *shown = showScreen();
        QVERIFY(shown);
        QWidget *popover = m_delegate->popover();
        const QList<QLineEdit *> fields = shown->findChildren<QLineEdit *>();
        QVERIFY(!fields.isEmpty());
        QStringList cut;
        for (QLineEdit *field : fields) {
            if (!field->isVisibleTo(popover))
                continue;
            for (const QString &text : {QStringLiteral("gjpqy"), QStringLiteral("\u00c5"), QString()}) {
                field->setText(text);
                field->setCursorPosition(0);
                // The caret is no glyph.
                field->clearFocus();
                const QImage image = ScreenInk::flattened(popover->grab().toImage());
                const QString drawn = text.isEmpty() ? field->placeholderText() : text;
                // The text's columns, from the top to the bottom of the field's box.
                const QRect band(
                    field->mapTo(popover, QPoint(0, -field->y())),
                    QSize(qMin(field->width(), field->fontMetrics().horizontalAdvance(drawn) + 4),
                          field->parentWidget()->height()));
                const int shownRows = ScreenInk::inkRows(image, band);
                const QColor background = image.pixelColor(band.right(), band.center().y());
                const QColor ink = ScreenInk::inkOf(image, field, popover);
                const QImage whole = ScreenInk::drawnWhole(drawn, field->font(), ink, background);
                const int wholeRows = ScreenInk::inkRows(whole, whole.rect());
                if (shownRows < wholeRows)
                    cut.append(QStringLiteral("%1 \"%2\": %3 rows of ink of %4")
                                   .arg(field->objectName(), drawn)
                                   .arg(shownRows)
                                   .arg(wholeRows));
            }
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("\n    "))));
    }

    void longValuesOpenAtTheirStart_data() {
        QTest::addColumn<Setup>("setup");
        QTest::newRow("environment form") << Setup([](AppDelegate &, ContentView &content) {
            DevEnvironment api = TestRecords::environment(
                QStringLiteral("A name that runs well past the end of its field, twice over"), std::nullopt,
                QStringLiteral("python3 -m http.server 8765 --bind 127.0.0.1 --directory /srv/www/public"));
            api.workingDirectory =
                QStringLiteral("/home/developer/projects/clients/acme-corporation/frontend/packages/web-app");
            api.port = 8765;
            content.navigate(PopoverScreen::form(FormMode::edit(api)), false);
        });
        QTest::newRow("folder form") << Setup([](AppDelegate &delegate, ContentView &content) {
            const EnvironmentFolder folder =
                TestRecords::folder(QStringLiteral("A folder name that runs well past the end of its field"));
            delegate.environmentStore()->addFolder(folder);
            content.navigate(PopoverScreen::folderForm(FolderFormMode::edit(folder)), false);
        });
    }

    // A value longer than its field opens showing its start: the field looks as it does scrolled home.
    void longValuesOpenAtTheirStart() {
        QFETCH(Setup, setup);
        QWidget *shown = showScreen(desktopFamilies.first(), 9, setup);
        QVERIFY(shown);
        for (QLineEdit *field : shown->findChildren<QLineEdit *>()) {
            const QImage opened = field->grab().toImage();
            field->home(false);
            QVERIFY2(field->grab().toImage() == opened, qPrintable(field->objectName()));
        }
    }

    void popoverFitsAShortScreen() {
        // 1280 x 800 at 175 %: 457 high, less than the detail screen and the form ask for.
        passesAtScreen("screensScrollInsideAShortScreen", QSize(1280, 800), 1.75);
    }

    void screensScrollInsideAShortScreen_data() {
        addScreenColumns();
        addScreens(desktopFamilies.first(), 9);
    }

    // Where a screen asks for more than the screen's available height the popover takes that height, fits
    // the screen under a tray at its top, and the screen's content scrolls to its last control.
    void screensScrollInsideAShortScreen() {
        if (!qEnvironmentVariableIsSet(screenCheckVariable))
            QSKIP("runs in a process of its own, on a short screen (popoverFitsAShortScreen)");
        QWidget *shown = showScreen();
        QVERIFY(shown);
        Popover *popover = m_delegate->popover();
        const QRect available = popover->screen()->availableGeometry();
        QCOMPARE(popover->height(), qMin(available.height(), qRound(popover->contentSize().height())));
        // Under a tray icon at the screen's top; where the popover goes is the window system's to do here.
        const QRect icon(available.right() - 40, available.top(), 24, 24);
        const QRect placed(Popover::placement(icon, popover->size(), available), popover->size());
        QVERIFY2(available.contains(placed),
                 qPrintable(QDebug::toString(placed) + QStringLiteral(" on ") + QDebug::toString(available)));
        for (QAbstractScrollArea *area : shown->findChildren<QAbstractScrollArea *>()) {
            if (!area->isVisibleTo(popover))
                continue;
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            QCoreApplication::processEvents();
            // The last control of the content shows whole in the area.
            const QList<QAbstractButton *> buttons = area->viewport()->findChildren<QAbstractButton *>();
            const QRect viewport(area->viewport()->mapTo(popover, QPoint(0, 0)), area->viewport()->size());
            int lowest = -1;
            for (const QAbstractButton *button : buttons) {
                if (button->isVisibleTo(popover))
                    lowest = qMax(lowest, button->mapTo(popover, QPoint(0, button->height())).y());
            }
            QVERIFY2(lowest <= viewport.bottom() + 1,
                     qPrintable(QStringLiteral("%1: a button ends at %2, the area at %3")
                                    .arg(area->objectName())
                                    .arg(lowest)
                                    .arg(viewport.bottom() + 1)));
        }
    }

    void dividersKeepOneThicknessAtAnyScale_data() {
        QTest::addColumn<qreal>("scale");
        for (const qreal scale : {1.25, 1.5, 1.75, 2.0})
            QTest::newRow(qPrintable(QString::number(scale))) << scale;
    }

    void dividersKeepOneThicknessAtAnyScale() {
        QFETCH(qreal, scale);
        passesAtScreen("dividersLandOnDevicePixels", QSize(1800, 2400), scale);
    }

    void dividersLandOnDevicePixels_data() {
        addScreenColumns();
        addScreens(desktopFamilies.first(), 9);
    }

    // Every divider of a screen is as many device pixels thick as every other, none blended into the
    // pixels beside it.
    void dividersLandOnDevicePixels() {
        if (!qEnvironmentVariableIsSet(screenCheckVariable))
            QSKIP("runs in a process of its own at each scale (dividersKeepOneThicknessAtAnyScale)");
        QWidget *shown = showScreen();
        QVERIFY(shown);
        QFETCH(QString, screen);
        const QImage picture = m_delegate->popover()->grab().toImage();
        QVERIFY(ScreenImage::save(picture,
                                  QStringLiteral("scale-%1-%2").arg(picture.devicePixelRatio()).arg(screen)));
        const QStringList lines = horizontalLines(ScreenInk::flattened(picture));
        QVERIFY(!lines.isEmpty());
        QSet<QString> thicknesses;
        for (const QString &line : lines)
            thicknesses.insert(line.section(u'+', 1));
        QVERIFY2(thicknesses.size() == 1 && !lines.join(u' ').contains(QStringLiteral("blended")),
                 qPrintable(QStringLiteral("lines (device row+rows): ") + lines.join(QStringLiteral(", "))));
    }

    void tabStopsOnlyOnFieldsThatShowTheirFocus_data() {
        addScreenColumns();
        addScreens(desktopFamilies.first(), 9);
    }

    // A text field shows its caret, an alert's button its ring: Tab stops nowhere else.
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
            QVERIFY2(qobject_cast<QLineEdit *>(focus) || focus->parentWidget()->objectName() == "alertCard",
                     qPrintable(described(focus)));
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
