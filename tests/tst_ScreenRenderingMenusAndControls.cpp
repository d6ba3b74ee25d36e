/*
 * Renders the popover's menus, the shared helper controls and a row action's tooltip into images,
 * saves each one, and checks its colours or text. The tests drive the app that the
 * ScreenRenderingFixture base provides through m_app and m_content. Screens are opened with
 * navigate, and each test waits for slideOffset to reach 0 before it looks up the widgets on
 * screenWidget. Colours are checked by taking a widget's ink from a grabbed image with inkOf and
 * testing it with the ScreenInk predicates. Every saved image is named after the data tag or a
 * fixed name.
 */
#include "AnimationClock.h"
#include "AppFixture.h"
#include "FakeTunnelClients.h"
#include "HeldProcess.h"
#include "ListenerProcess.h"
#include "ScreenImage.h"
#include "ScreenInk.h"
#include "ScreenRenderingFixture.h"
#include "TestSandbox.h"

#include "App/AppDelegate.h"
#include "App/Popover.h"
#include "Services/EnvironmentStore.h"
#include "Services/FaviconService.h"
#include "Services/PortScanner.h"
#include "Services/TunnelManager.h"
#include "Views/ContentView.h"
#include "Views/EnvironmentRowView.h"
#include "Views/EnvironmentsListView.h"
#include "Views/FolderRowView.h"
#include "Views/Helpers/ActionGridButton.h"
#include "Views/Helpers/ActionRow.h"
#include "Views/Helpers/Capsule.h"
#include "Views/Helpers/Colors.h"
#include "Views/Helpers/DetailRow.h"
#include "Views/Helpers/FormField.h"
#include "Views/Helpers/HoverRow.h"
#include "Views/Helpers/RowAction.h"
#include "Views/Helpers/ScreenScrollArea.h"
#include "Views/Helpers/SearchBar.h"
#include "Views/Helpers/Symbol.h"
#include "Views/Helpers/TabPickerView.h"
#include "Views/Helpers/UserTextLabel.h"
#include "Views/LazyRowStack.h"
#include "Views/MainPopoverSizing.h"
#include "Views/PortListView.h"
#include "Views/PortRowView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

// Registers PopoverScreen with Qt's meta-type system, so it can be held in a QVariant as test data
// or as a QSignalSpy argument.
Q_DECLARE_METATYPE(PopoverScreen)

using namespace ScreenInk;

// Uses the members it inherits from ScreenRenderingFixture: m_app, m_content, rowsSettled,
// grabOpenMenu and save.
class TestScreenRenderingMenusAndControls : public ScreenRenderingFixture {
    Q_OBJECT

private Q_SLOTS:
    // Each row's tag, such as "menu-tray", also becomes the saved image's name through
    // currentDataTag, so every tag must be unique.
    void rendersTheOpenMenus_data() {
        QTest::addColumn<QString>("menu");
        QTest::newRow("menu-form-folder") << "form-folder";
        QTest::newRow("menu-environment") << "environment";
        QTest::newRow("menu-folder") << "folder";
        QTest::newRow("menu-tray") << "tray";
        QTest::newRow("menu-text-field") << "text-field";
    }

    // Menus are windows of their own: drawn by themselves, each reads on the dark popover's terms.
    void rendersTheOpenMenus() {
        // The menu is opened on a store with two folders and one environment, api, which is filed
        // in the folder named "R&D".
        QFETCH(QString, menu);
        EnvironmentStore *store = m_app->store();
        const EnvironmentFolder tools{QUuid::createUuid(), QStringLiteral("Tools")};
        const EnvironmentFolder research{QUuid::createUuid(), QStringLiteral("R&D")};
        store->addFolder(tools);
        store->addFolder(research);
        DevEnvironment api;
        api.name = QStringLiteral("api");
        api.command = QStringLiteral("npm run dev");
        api.workingDirectory = QStringLiteral("/srv/api");
        api.folderId = research.id;
        store->add(api);
        // Only the form-folder case sets this, to "R&D", the folder api belongs to; the text is
        // handed to grabOpenMenu with the open menu.
        QString checked;
        if (menu == "form-folder") {
            m_content->navigate(PopoverScreen::form(FormMode::edit(api)), false);
            // The screen slides in; its widgets are looked up only once the offset has settled at
            // 0.
            QTRY_COMPARE(m_content->slideOffset(), 0.0);
            m_content->screenWidget()->findChild<QPushButton *>(QStringLiteral("folderMenuButton"))->click();
            checked = QStringLiteral("R&D");
        } else if (menu == "text-field") {
            m_content->navigate(PopoverScreen::form(FormMode::edit(api)), false);
            QTRY_COMPARE(m_content->slideOffset(), 0.0);
            auto *field = m_content->screenWidget()->findChild<QLineEdit *>(QStringLiteral("nameField"));
            QVERIFY(field);
            // A mouse context-menu event at local point (5, 5), with the matching global point, is
            // sent straight to the field, so QLineEdit opens its own edit menu without a real
            // click.
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), field->mapToGlobal(QPoint(5, 5)));
            QCoreApplication::sendEvent(field, &event);
        } else if (menu == "tray") {
            // The tray's right-click menu is popped up at the screen origin directly.
            m_app->delegate()->rightClickMenu()->popup(QPoint(0, 0));
        } else {
            // Expanding "R&D" builds api's row inside the folder, so both the folder and
            // environment cases have a row to use once the rows have settled.
            m_content->toggleExpand(research.id);
            auto *list = m_content->findChild<EnvironmentsListView *>();
            QVERIFY(list);
            QVERIFY(rowsSettled(list->rows()));
            // For the environment case the signal goes to the parent of the EnvironmentRowView
            // rather than to the row view itself.
            QWidget *row = menu == "folder" ? list->findChild<FolderRowView *>()
                                            : list->findChild<EnvironmentRowView *>()->parentWidget();
            QVERIFY(row);
            // Emitting the signal runs whatever handler is connected to it, with no mouse event
            // involved.
            Q_EMIT row->customContextMenuRequested(QPoint(10, 10));
        }
        // A menu may open after this call returns, so the test polls until the active popup is a
        // QMenu.
        QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
        auto *open = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // The menu has to be exposed before grabOpenMenu can capture what it draws.
        QVERIFY(QTest::qWaitForWindowExposed(open));
        const QImage image = grabOpenMenu(checked);
        QVERIFY(!image.isNull());
        QVERIFY(ScreenImage::save(image, QString::fromLatin1(QTest::currentDataTag())));
        // Closing the menu keeps this popup from staying active into the next data row.
        open->close();
    }

    // Each screen with an icon editor suggests a different web site in its field.
    void iconEditorsSuggestDifferentSites() {
        // One environment and one port give the detail, folder-form and port-detail screens
        // something to show; each of these has an iconURLField.
        DevEnvironment api;
        api.name = QStringLiteral("api");
        api.command = QStringLiteral("npm run dev");
        api.workingDirectory = QStringLiteral("/srv/api");
        m_app->store()->add(api);
        PortInfo port;
        port.port = 5432;
        port.pid = 812;
        port.processName = QStringLiteral("postgres");
        QStringList placeholders;
        for (const PopoverScreen &screen :
             {PopoverScreen::detail(api), PopoverScreen::folderForm(FolderFormMode::create()),
              PopoverScreen::portDetail(port)}) {
            m_content->navigate(screen, false);
            QTRY_COMPARE(m_content->slideOffset(), 0.0);
            const auto *field =
                m_content->screenWidget()->findChild<QLineEdit *>(QStringLiteral("iconURLField"));
            QVERIFY(field);
            const QString placeholder = field->placeholderText();
            // The placeholder must read "e.g. " followed by a lowercase dotted host name, such as
            // "e.g. example.com".
            QVERIFY2(QRegularExpression(QStringLiteral("^e\\.g\\. [a-z0-9-]+(\\.[a-z0-9-]+)+$"))
                         .match(placeholder)
                         .hasMatch(),
                     qPrintable(placeholder));
            // The list collects every placeholder seen so far, so a second screen that repeats an
            // earlier suggestion fails here.
            QVERIFY2(!placeholders.contains(placeholder), qPrintable(placeholder));
            placeholders.append(placeholder);
        }
    }

    // Builds a 340-wide sheet in the dark palette that holds every helper control, then renders it
    // over a dark backdrop and checks the ink of seven of them.
    void rendersTheSharedControls() {
        QWidget sheet;
        Colors::applyDarkPalette(&sheet);
        sheet.setFixedWidth(340);
        auto *layout = new QVBoxLayout(&sheet);
        layout->setContentsMargins(16, 12, 16, 12);
        layout->addWidget(new TabPickerView(AppTab::Environments));
        layout->addWidget(new SearchBar(QStringLiteral("api")));
        auto *rowActions = new QHBoxLayout;
        auto *run = new RowAction(QStringLiteral("play.fill"), Colors::green(), QStringLiteral("Run"), {});
        rowActions->addWidget(run);
        auto *stop = new RowAction(QStringLiteral("stop.fill"), Colors::red(), QStringLiteral("Stop"), {});
        rowActions->addWidget(stop);
        rowActions->addWidget(
            new RowAction(QStringLiteral("terminal"), Colors::primary(), QStringLiteral("Terminal"), {}));
        // This action is the one given an enter event after showing, so the image shows its hover
        // state.
        auto *hovered =
            new RowAction(QStringLiteral("folder"), Colors::primary(), QStringLiteral("Files"), {});
        rowActions->addWidget(hovered);
        rowActions->addWidget(
            new RowAction(QStringLiteral("globe"), Colors::primary(), QStringLiteral("Open"), {}));
        rowActions->addWidget(
            new RowAction(QStringLiteral("link"), Colors::blue(), QStringLiteral("Copy"), {}));
        rowActions->addStretch(1);
        layout->addLayout(rowActions);
        auto *runRow = new ActionRow(QStringLiteral("play.fill"), Colors::green(), QStringLiteral("Run"), {});
        layout->addWidget(runRow);
        layout->addWidget(new ActionRow(QStringLiteral("link"), Colors::blue(),
                                        QStringLiteral("Share via Tunnelmole"), {}));
        auto *grid = new QGridLayout;
        const QStringList icons = {"terminal", "text.page",  "chevron.left.forwardslash.chevron.right",
                                   "folder",   "doc.on.doc", "globe"};
        const QStringList labels = {"Terminal", "Last Output", "Visual Studio Code",
                                    "Files",    "Copy Path",   "localhost:3000"};
        // Lays the six buttons out three to a row: index 4 goes to row 4 / 3 = 1 and column 4 % 3
        // = 1.
        for (int index = 0; index < icons.size(); ++index)
            grid->addWidget(new ActionGridButton(icons.at(index), Colors::primary(), labels.at(index), {}),
                            index / 3, index % 3);
        layout->addLayout(grid);
        layout->addWidget(
            new DetailRow(QStringLiteral("Command"), QStringLiteral("npm run dev -- --port 3000"), true));
        layout->addWidget(
            new DetailRow(QStringLiteral("Directory"), QStringLiteral("/home/dev/projects/api"), true));
        layout->addWidget(new DetailRow(QStringLiteral("Port"), QStringLiteral("3000"), false));
        layout->addWidget(new FormField(QStringLiteral("Name"), QStringLiteral("tag"),
                                        new QLineEdit(QStringLiteral("api"))));
        // Filled symbols at the sizes the screens use them, and the capsules.
        auto *marks = new QHBoxLayout;
        // Each entry holds a symbol name, a point size and a colour; entry 1, the red xmark at
        // size 11, is checked for red ink below.
        const QList<std::tuple<const char *, qreal, QColor>> symbols = {
            {"xmark.circle.fill", 10, Colors::secondary()},
            {"xmark.circle.fill", 11, Colors::red()},
            {"exclamationmark.triangle.fill", 12, Colors::orange()},
            {"checkmark.circle.fill", 14, Colors::green()},
            {"pencil.circle.fill", 14, Colors::accent()}};
        QList<QLabel *> symbolLabels;
        for (const auto &[name, size, color] : symbols) {
            auto *mark = new QLabel;
            // Drawing the pixmap at the sheet's device pixel ratio keeps the symbol sharp on
            // high-density screens.
            mark->setPixmap(Symbol::pixmap(QLatin1String(name), size, color, sheet.devicePixelRatioF()));
            marks->addWidget(mark);
            symbolLabels.append(mark);
        }
        // Each entry holds the capsule's text, its ink colour and its fill colour, in that order.
        const QList<std::tuple<QString, QColor, QColor>> capsules = {
            {QStringLiteral("1"), Qt::white, Colors::green()},
            {QStringLiteral("12"), Colors::secondary(), Colors::primaryAt(0.06)},
            {QStringLiteral("Development"), Colors::green(), Colors::withOpacity(Colors::green(), 0.15)}};
        QList<Capsule *> capsuleViews;
        for (const auto &[text, ink, fill] : capsules) {
            auto *capsule = new Capsule(ink, fill);
            capsule->setText(text);
            marks->addWidget(capsule);
            capsuleViews.append(capsule);
        }
        marks->addStretch(1);
        layout->addLayout(marks);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        // An enter event at (2, 2) is sent straight to the action, so it draws hovered without a
        // real cursor.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(hovered, &enter);

        // The image is sized in device pixels: a 340-wide sheet at a ratio of 2 gives 680 columns.
        QImage image(sheet.size() * sheet.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            // The 80%-opaque black ground lets the sheet's translucent parts be judged over dark,
            // the terms the popover's controls are drawn on.
            QColor backdrop(Qt::black);
            backdrop.setAlphaF(0.8f);
            painter.fillRect(image.rect(), backdrop);
        }
        // Only DrawChildren is passed, not DrawWindowBackground, so the backdrop shows wherever
        // the sheet itself paints nothing.
        sheet.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        save(image, QStringLiteral("controls"));
        QCOMPARE(image.size() / image.devicePixelRatio(), QSize(340, sheet.height()));
        // Each control draws in its colour where it is laid out.
        const QList<std::pair<const QWidget *, bool (*)(const QColor &)>> inks = {
            {run, isGreenInk},
            {stop, isRedInk},
            {runRow, isPrimaryInk},
            {symbolLabels.at(1), isRedInk},
            {capsuleViews.at(0), isPrimaryInk},
            {capsuleViews.at(1), isSecondaryInk},
            {capsuleViews.at(2), isGreenInk}};
        for (int index = 0; index < inks.size(); ++index) {
            // inkOf reads the widget's area of the image, placing it by the widget's position
            // within the sheet.
            const QColor ink = inkOf(image, inks.at(index).first, &sheet);
            QVERIFY2(inks.at(index).second(ink), qPrintable(QString::number(index) + ' ' + described(ink)));
        }
    }

    // A row action's tooltip, a window of its own, is drawn dark with light text like the popover.
    void rendersTooltipsInThePopoversPalette() {
        // The environment's row is built only after this call, so the lookup below has to poll for
        // it.
        m_app->addEnvironment(QStringLiteral("api"));
        QWidget *run = nullptr;
        // Polls until an environment row exists and has a runButton child, setting the row to
        // hovering on each try before looking for the button.
        QVERIFY(QTest::qWaitFor([&] {
            auto *row = m_content->findChild<EnvironmentRowView *>();
            if (row)
                row->setHovering(true);
            return row && (run = row->findChild<QWidget *>(QStringLiteral("runButton"))) != nullptr;
        }));
        // Shows the button's own tooltip text at its top-left corner, just as a hover would.
        QToolTip::showText(run->mapToGlobal(QPoint(0, 0)), run->toolTip(), run);
        const QWidgetList windows = QApplication::topLevelWidgets();
        // Qt draws tooltips in a top-level QTipLabel window, so the visible one is found among the
        // top-level widgets by its class name.
        const auto tip = std::find_if(windows.cbegin(), windows.cend(), [](const QWidget *window) {
            return window->inherits("QTipLabel") && window->isVisible();
        });
        QVERIFY(tip != windows.cend());
        const QImage image = (*tip)->grab().toImage();
        save(image, QStringLiteral("tooltip"));
        QCOMPARE((*tip)->property("text").toString(), QStringLiteral("Run"));
        // The background is sampled two pixels in from the left edge at mid-height; a lightness
        // under 80 counts as dark.
        const QColor background = image.pixelColor(2, image.height() / 2);
        QVERIFY2(background.lightness() < 80, qPrintable(described(background)));
        int lightest = 0;
        // Scans every pixel for the lightest one; a maximum above 195 shows that light text is
        // drawn somewhere on the dark tip.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                lightest = qMax(lightest, image.pixelColor(x, y).lightness());
        QVERIFY2(lightest > 195, qPrintable(QString::number(lightest)));
        // Hiding the tip keeps its window from staying visible into later tests.
        QToolTip::hideText();
    }
};

TOLVIN_TEST_MAIN(TestScreenRenderingMenusAndControls)
#include "tst_ScreenRenderingMenusAndControls.moc"
