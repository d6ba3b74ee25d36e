/*
 * Tests of the other shared helpers: label colours, menu item texts and palettes, the wrapping and
 * selectable user-text label, the fade-out, the file panels' start folder, detail rows, the search
 * bar, the tab picker and form fields. Most tests build the widget, show it in a panel from the
 * shared fixture and check either its state or the pixels of a grab. The fade test steps an
 * AnimationClock and reads the centre pixel of a black panel that holds a white block. Widgets
 * created with new and put in a panel or a holder are owned and deleted by that parent.
 */
#include "AnimationClock.h"
#include "InstalledFonts.h"
#include "SharedControlsFixture.h"
#include "TestSandbox.h"

#include "Views/Helpers/ActionGridButton.h"
#include "Views/Helpers/ActionRow.h"
#include "Views/Helpers/Capsule.h"
#include "Views/Helpers/Colors.h"
#include "Views/Helpers/DetailRow.h"
#include "Views/Helpers/Fade.h"
#include "Views/Helpers/FilePanel.h"
#include "Views/Helpers/Fonts.h"
#include "Views/Helpers/FormField.h"
#include "Views/Helpers/Menus.h"
#include "Views/Helpers/NoHighlightButtonStyle.h"
#include "Views/Helpers/RowAction.h"
#include "Views/Helpers/SearchBar.h"
#include "Views/Helpers/Symbol.h"
#include "Views/Helpers/TabPickerView.h"
#include "Views/Helpers/UserTextLabel.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// A panel holding a block that draws white, which holds a child with an opacity
// effect of its own (as a port row's kill button has).
struct FadeFixture {
    // The panel is declared before the block, so it already exists when the block is created as
    // its child. The block is held through a QPointer because the fade deletes it, and the pointer
    // then reads null.
    std::unique_ptr<QWidget> panel = std::make_unique<QWidget>();
    QPointer<QWidget> block = new QWidget(panel.get());
    // The white 60 by 60 block at (20, 20) covers the panel's centre (50, 50), while the inner
    // child, at panel coordinates 25 to 35, stays clear of it. The fade test fails on any QPainter
    // warning, so the child's own opacity effect makes sure the fade copes with a nested effect.
    FadeFixture() {
        panel->resize(100, 100);
        panel->setAutoFillBackground(true);
        QPalette black = panel->palette();
        black.setColor(QPalette::Window, Qt::black);
        panel->setPalette(black);
        block->setGeometry(20, 20, 60, 60);
        block->setAutoFillBackground(true);
        QPalette white = block->palette();
        white.setColor(QPalette::Window, Qt::white);
        block->setPalette(white);
        auto *inner = new QWidget(block);
        inner->setGeometry(5, 5, 10, 10);
        inner->setAutoFillBackground(true);
        auto *effect = new QGraphicsOpacityEffect(inner);
        effect->setOpacity(0.5);
        inner->setGraphicsEffect(effect);
        panel->show();
    }
    // The grey value of the panel's centre pixel: 255 while the white block shows there, 0 once
    // only the black panel does.
    int centre() const { return qGray(panel->grab().toImage().pixel(50, 50)); }
};

} // namespace

class TestSharedControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void labelTakesItsColourWhereverItSits_data() {
        QTest::addColumn<QString>("place");
        QTest::newRow("window") << "window";
        QTest::newRow("button") << "button";
        QTest::newRow("scroll area") << "scroll area";
    }

    // A label takes its text role from where it sits (a button's text, a
    // viewport's text); the shared colour setter holds in each place.
    void labelTakesItsColourWhereverItSits() {
        // The label's parent is the button itself, the scroll area's viewport, or a plain widget.
        QFETCH(QString, place);
        std::unique_ptr<QWidget> top;
        QWidget *holder = nullptr;
        if (place == "button") {
            top = std::make_unique<QPushButton>();
            holder = top.get();
        } else if (place == "scroll area") {
            // The list's row stack: a viewport drawn in the field colours.
            auto *area = new QAbstractScrollArea;
            // The scroll area owns its viewport, so top still owns every widget the test creates.
            top.reset(area);
            holder = area->viewport();
        } else {
            top = std::make_unique<QWidget>();
            holder = top.get();
        }
        // The dark palette is set on the top widget, so the label inherits it along with the text
        // role of the place it sits in.
        Colors::applyDarkPalette(top.get());
        top->resize(140, 40);
        auto *label = new QLabel(QStringLiteral("MMMMMMMM"), holder);
        label->setFont(Fonts::system(20, QFont::Black));
        label->setGeometry(0, 0, 120, 30);
        Colors::setTextColor(label, Colors::green());
        // Counts the pixels that are clearly green; eight black-weight Ms at 20 pixels leave far
        // more than the 20 needed, and none of them show if the label draws in another colour.
        const QImage image = top->grab().toImage();
        int green = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                green += pixel.green() > 150 && pixel.red() < 120 && pixel.blue() < 150;
            }
        QVERIFY2(green > 20, qPrintable(QString::number(green)));
    }

    // The rows cover one ampersand, several, one at the end, one already doubled, none, and a name
    // of 304 characters that is long enough to be cut.
    void menuItemTextsShowAmpersands_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("one") << "R&D";
        QTest::newRow("two") << "A & B & C";
        QTest::newRow("at the end") << "Tools&";
        QTest::newRow("doubled") << "R&&D";
        QTest::newRow("none") << "Tools";
        QTest::newRow("long, with one") << QStringLiteral("R&D_") + QString(300, u'x');
    }

    // A menu item shows the name as written, cut with an ellipsis when it would
    // widen the menu past the popover.
    void menuItemTextsShowAmpersands() {
        QFETCH(QString, name);
        QMenu menu;
        QAction *item = menu.addAction(Menus::itemText(name, menu.font()));
        // iconText strips mnemonic markers, dropping each single ampersand and turning each
        // doubled one back into one, so it equals the name only if itemText escaped every
        // ampersand.
        const QString shown = item->iconText();
        // A name up to 260 pixels wide in the menu's font is shown whole; a wider one is cut to a
        // prefix ending in an ellipsis, and the menu stays within 340.
        if (QFontMetrics(menu.font()).horizontalAdvance(name) <= 260) {
            QCOMPARE(shown, name);
        } else {
            QVERIFY(shown.endsWith(QChar(0x2026)));
            QVERIFY(name.startsWith(shown.chopped(1)));
            QVERIFY(menu.sizeHint().width() <= 340);
        }
        // An empty mnemonic means the item text holds no single ampersand that would make an
        // underlined shortcut.
        QVERIFY(QKeySequence::mnemonic(item->text()).isEmpty());
    }

    // Ours and the edit menu Qt makes for a text field alike.
    void menusAreDark() {
        // Installs the dark palette before any menu exists, including the standard context menu
        // the line edit creates.
        Menus::useDarkPalette();
        QWidget parent;
        Colors::applyDarkPalette(&parent);
        auto *field = new QLineEdit(&parent);
        QMenu ours(&parent);
        std::unique_ptr<QMenu> edit(field->createStandardContextMenu());
        for (QMenu *menu : {&ours, edit.get()}) {
            // Class palettes take effect when the widget is polished, before it first
            // shows.
            menu->ensurePolished();
            // Lightness is on a 0 to 255 scale: the background must be below 60 and both text
            // roles above 180.
            QVERIFY(menu->palette().color(QPalette::Window).lightness() < 60);
            QVERIFY(menu->palette().color(QPalette::WindowText).lightness() > 180);
            QVERIFY(menu->palette().color(QPalette::Text).lightness() > 180);
        }
    }

    // User text never asks for more width than it gets: it wraps between words,
    // or anywhere in a word longer than a line, up to its lines, and the last
    // line shown ends with an ellipsis.
    void userTextWrapsOrIsCutInItsWidth_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maximumLines");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("cut");
        // A long run of characters with no spaces, so it can only be broken inside a word.
        const QString unbroken = QStringLiteral("acme_storefront_frontend_dev_server_staging_").repeated(7);
        QTest::newRow("fits") << "[::1]" << 1 << 1 << false;
        QTest::newRow("long address, one line")
            << "[2001:0db8:85a3:0000:0000:8a2e:0370:7334]" << 1 << 1 << true;
        QTest::newRow("unbroken, one line") << unbroken << 1 << 1 << true;
        QTest::newRow("unbroken, two lines") << unbroken << 2 << 2 << true;
        // A maximum of 0 lines means no limit; a line count of -1 means only that more than two
        // lines show.
        QTest::newRow("unbroken, all lines") << unbroken << 0 << -1 << false;
        QTest::newRow("words, all lines")
            << QStringLiteral("word ").repeated(40).trimmed() << 0 << -1 << false;
    }

    void userTextWrapsOrIsCutInItsWidth() {
        QFETCH(QString, text);
        QFETCH(int, maximumLines);
        QFETCH(int, lines);
        QFETCH(bool, cut);
        auto *label = new UserTextLabel(Fonts::monospaced(12), Colors::primary(), maximumLines);
        label->setText(text);
        // A minimum width of 0 lets the layout give the label any width, so it wraps to fit
        // instead of widening the panel.
        QCOMPARE(label->minimumSizeHint().width(), 0);
        // The panel is 160 wide; the stretch below the label takes the spare height, so the
        // label's height is its own.
        const auto panel = panelWith(label, 160);
        qobject_cast<QVBoxLayout *>(panel->layout())->addStretch(1);
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        QCOMPARE(panel->width(), 160);
        const QStringList shown = label->shownLines();
        if (lines > 0)
            QCOMPARE(shown.size(), lines);
        else
            QVERIFY(shown.size() > 2);
        // The height the label gets must be the one it asks for at its width.
        QCOMPARE(label->height(), label->hasHeightForWidth() ? label->heightForWidth(label->width())
                                                             : label->sizeHint().height());
        // Each line of 12-pixel text is 15 high, whatever the face.
        QCOMPARE(label->height(), int(shown.size()) * 15);
        // A space where a line breaks may hang past the edge, as it draws nothing.
        for (const QString &line : shown)
            QVERIFY2(label->fontMetrics().horizontalAdvance(line.endsWith(u' ') ? line.chopped(1) : line) <=
                         label->contentsRect().width(),
                     qPrintable(line));
        QCOMPARE(label->text(), text);
        const QString joined = shown.join(QString());
        // When cut, the shown text is a prefix of the text followed by an ellipsis; otherwise the
        // lines joined give back the whole text.
        if (cut) {
            QVERIFY(joined.endsWith(QChar(0x2026)));
            QVERIFY(text.startsWith(joined.chopped(1)));
        } else {
            QCOMPARE(joined, text);
        }
        // Words stay whole where the text has spaces.
        if (text.contains(u' ')) {
            // Every line but the last has to end in the space it broke at.
            for (const QString &line : shown.mid(0, shown.size() - 1))
                QVERIFY2(line.endsWith(u' '), qPrintable(line));
        }
    }

    // A selection that runs past the ellipsis takes the rest of the text, and
    // copying puts it on the clipboard whole.
    void userTextSelectionCopiesTheWholeText() {
        // 219 characters on two lines at 160 pixels, so the shown text is cut.
        const QString text = QStringLiteral("/home/dev/projects/") + QString(200, u'x');
        auto *label = new UserTextLabel(Fonts::monospaced(12), Colors::primary(), 2);
        label->setText(text);
        label->setSelectable(true);
        const auto panel = panelWith(label, 160);
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        QVERIFY(label->shownLines().last().endsWith(QChar(0x2026)));
        // The drag runs from the first line's start to the bottom-right corner, past the ellipsis,
        // and selects the whole text, not just what is shown.
        QTest::mousePress(label, Qt::LeftButton, {}, QPoint(0, 2));
        QTest::mouseMove(label, QPoint(label->width() - 1, label->height() - 2));
        QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(label->width() - 1, label->height() - 2));
        QCOMPARE(label->selectedText(), text);
        QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        // A selection inside the first line takes just that part.
        QTest::mousePress(label, Qt::LeftButton, {}, QPoint(0, 2));
        QTest::mouseRelease(label, Qt::LeftButton, {},
                            QPoint(label->fontMetrics().horizontalAdvance("/home"), 2));
        QCOMPARE(label->selectedText(), QStringLiteral("/home"));
    }

    void fadeOutShowsAPictureThatFadesThenGoes() {
        AnimationClock clock;
        // Any warning from QPainter fails the test, such as one from painting the inner child's
        // nested effect.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QPainter")));
        FadeFixture fixture;
        QVERIFY(QTest::qWaitForWindowExposed(fixture.panel.get()));
        QCOMPARE(fixture.centre(), 255);
        // The block is deleted at once, yet the centre stays white: a picture of it takes its
        // place and fades.
        Fade::outAndDelete(fixture.block);
        QTRY_VERIFY(fixture.block.isNull());
        QCOMPARE(fixture.centre(), 255);
        QList<int> centres;
        // Samples the centre every 30 ms over the whole default duration.
        for (int at = 0; at < Fade::defaultDuration; at += 30) {
            clock.step(30);
            centres.append(fixture.centre());
        }
        // Ease-out: most of the way early, then on down to nothing.
        QVERIFY2(centres.first() < 200 && centres.first() > 0, qPrintable(QString::number(centres.first())));
        // Reverse iterators make is_sorted check that the grey never rises from one sample to the
        // next.
        QVERIFY(std::is_sorted(centres.crbegin(), centres.crend()));
        QCOMPARE(centres.last(), 0);
        // Once faded, the picture widget is removed from the panel as well.
        QTRY_VERIFY(!fixture.panel->findChild<QWidget *>(QStringLiteral("fadingPicture")));
    }

    void filePanelsStartInTheFieldsFolderOrHome_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("fieldsFolder");
        // The rows give an empty field, an existing folder, a missing path, a file, and a relative
        // name; only the existing folder is used, and every other row falls back to home.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("existing folder") << "folder" << true;
        QTest::newRow("missing folder") << "missing" << false;
        QTest::newRow("a file") << "file" << false;
        QTest::newRow("relative") << "relative" << false;
    }

    void filePanelsStartInTheFieldsFolderOrHome() {
        QFETCH(QString, field);
        QFETCH(bool, fieldsFolder);
        // The sandbox folder holds a file, notes.txt, which the "file" row points at.
        const QString folder = TestSandbox::makeFolder(QStringLiteral("projects"));
        // The working directory holds a folder of the relative name; it must not be
        // taken.
        const QString working = TestSandbox::makeFolder(QStringLiteral("started here"));
        // The working folder holds a folder called "relative", so resolving the relative name
        // would find a real folder.
        QVERIFY(QDir(working).mkdir(QStringLiteral("relative")));
        TestSandbox::writeFile(folder + QStringLiteral("/notes.txt"), "x");
        const QString previous = QDir::currentPath();
        QDir::setCurrent(working);
        const QHash<QString, QString> paths = {{"folder", folder},
                                               {"missing", folder + QStringLiteral("/gone")},
                                               {"file", folder + QStringLiteral("/notes.txt")},
                                               {"relative", QStringLiteral("relative")}};
        // The "empty" row has no key in the table, so value() hands an empty string to
        // startFolder.
        const QString start = FilePanel::startFolder(paths.value(field));
        // The working folder is restored before the comparison, which on failure returns from the
        // test.
        QDir::setCurrent(previous);
        QCOMPARE(start, fieldsFolder ? folder : QDir::homePath());
    }

    void detailRowsLineUpTheirValues() {
        QWidget panel;
        auto *layout = new QVBoxLayout(&panel);
        auto *command = new DetailRow(QStringLiteral("Command"), QStringLiteral("npm run dev"), true);
        auto *port = new DetailRow(QStringLiteral("Port"), QStringLiteral("3000"), false);
        auto *longLabel = new DetailRow(QStringLiteral("A much longer label"), QStringLiteral("x"), false);
        layout->addWidget(command);
        layout->addWidget(port);
        layout->addWidget(longLabel);
        panel.setFixedWidth(340);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const auto valueLeft = [](DetailRow *row) {
            return row->findChild<QLabel *>(QStringLiteral("detailValue"))->geometry().left();
        };
        // All three rows put their values at the same left edge, even the row whose label is much
        // longer.
        QCOMPARE(valueLeft(command), valueLeft(port));
        QCOMPARE(valueLeft(port), valueLeft(longLabel));
        // The label column is 65 wide, and values start to its right.
        QCOMPARE(command->findChild<QLabel *>(QStringLiteral("detailLabel"))->width(), 65);
        QVERIFY(valueLeft(command) > 65);
    }

    void detailRowLabelStandsOnItsValuesBaseline_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("monospaced");
        // Each font is tried with the value in both the proportional and the monospaced face.
        for (const char *family : {"DejaVu Sans", "Noto Sans", "Cantarell", "Liberation Sans"}) {
            QTest::newRow(qPrintable(QLatin1String(family) + QLatin1String(", proportional")))
                << QString::fromLatin1(family) << false;
            QTest::newRow(qPrintable(QLatin1String(family) + QLatin1String(", monospaced")))
                << QString::fromLatin1(family) << true;
        }
    }

    // Label and value are texts without descenders: the lowest row of ink of each
    // is its baseline.
    void detailRowLabelStandsOnItsValuesBaseline() {
        QFETCH(QString, family);
        TOLVIN_SKIP_WITHOUT_FONT(family);
        QFETCH(bool, monospaced);
        const QFont desktopFont = QApplication::font();
        // The guard puts the application font back however the test ends, including the early
        // return of a skip or a failed check.
        const auto restore = qScopeGuard([&] { QApplication::setFont(desktopFont); });
        QApplication::setFont(QFont(family, 9));
        auto *row = new DetailRow(QStringLiteral("Port"), QStringLiteral("3000"), monospaced);
        const auto panel = panelWith(row);
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        const QImage image = row->grab().toImage();
        // Scans the named child's area from its bottom row up and returns the first row holding a
        // pixel that differs from the area's top-left pixel, taken as background; -1 if the area
        // has no ink.
        const auto lowestInk = [&](const char *name) {
            const QRect area = row->findChild<QWidget *>(QLatin1String(name))->geometry();
            const QColor background = image.pixelColor(area.topLeft());
            for (int y = area.bottom(); y >= area.top(); --y) {
                for (int x = area.left(); x <= area.right(); ++x) {
                    if (image.pixelColor(x, y) != background)
                        return y;
                }
            }
            return -1;
        };
        // Requiring ink above row 0 keeps two empty areas, both -1, from passing the comparison.
        QVERIFY(lowestInk("detailLabel") > 0);
        QCOMPARE(lowestInk("detailLabel"), lowestInk("detailValue"));
    }

    void detailRowValueIsSelectableAndCutAfterTwoLines() {
        // Sixty words, far more than two lines can hold in the panel.
        auto *row = new DetailRow(QStringLiteral("Directory"), QStringLiteral("word ").repeated(60), true);
        const auto panel = panelWith(row);
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        auto *value = row->findChild<UserTextLabel *>(QStringLiteral("detailValue"));
        auto *label = row->findChild<QLabel *>(QStringLiteral("detailLabel"));
        // A drag across the value selects its whole text, while the label takes no mouse
        // selection.
        QTest::mousePress(value, Qt::LeftButton, {}, QPoint(0, 2));
        QTest::mouseRelease(value, Qt::LeftButton, {}, QPoint(value->width() - 1, value->height() - 2));
        QCOMPARE(value->selectedText(), value->text());
        QVERIFY(!(label->textInteractionFlags() & Qt::TextSelectableByMouse));
        const QFontMetrics valueMetrics(value->font());
        // Equal advances for narrow and wide letters show the value is drawn in a fixed-width
        // face.
        QCOMPARE(valueMetrics.horizontalAdvance(QStringLiteral("iiii")),
                 valueMetrics.horizontalAdvance(QStringLiteral("MMMM")));
        QCOMPARE(value->shownLines().size(), 2);
        QVERIFY(value->shownLines().last().endsWith(QChar(0x2026)));
        // Two lines of 11-pixel text, whatever the face.
        QCOMPARE(value->height(), 2 * 14);
        // Turning monospacing off gives the value the label's family at 11 pixels.
        row->setMonospaced(false);
        QCOMPARE(value->font().family(), label->font().family());
        QCOMPARE(value->font().pixelSize(), 11);
    }

    void searchBarOffersClearOnlyWithText() {
        SearchBar bar;
        auto panel = panelWith(&bar);
        auto *field = bar.findChild<QLineEdit *>(QStringLiteral("searchField"));
        auto *clear = bar.findChild<QToolButton *>(QStringLiteral("clearSearch"));
        QVERIFY(field && clear);
        QCOMPARE(field->placeholderText(), QStringLiteral("Search..."));
        QCOMPARE(clear->accessibleName(), QStringLiteral("Clear search"));
        // The clear button is hidden while the field is empty.
        QVERIFY(clear->isHidden());
        QSignalSpy changes(&bar, &SearchBar::textChanged);
        // Each typed character emits textChanged once: two characters, two signals.
        QTest::keyClicks(field, QStringLiteral("ap"));
        QCOMPARE(changes.count(), 2);
        QCOMPARE(bar.text(), QStringLiteral("ap"));
        QVERIFY(!clear->isHidden());
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(bar.text(), QString());
        // Clearing emits textChanged with the empty text.
        QCOMPARE(changes.last().first().toString(), QString());
        QVERIFY(clear->isHidden());
        QTest::keyClicks(field, QStringLiteral("  "));
        // Only an empty field hides the button; spaces count as text.
        QVERIFY(!clear->isHidden());
        bar.setParent(nullptr);
    }

    void tabPickerWritesOnlyChanges() {
        TabPickerView tabs(AppTab::Environments);
        auto panel = panelWith(&tabs);
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        auto *environments = tabs.findChild<QAbstractButton *>(QStringLiteral("environmentsTab"));
        auto *ports = tabs.findChild<QAbstractButton *>(QStringLiteral("portsTab"));
        QCOMPARE(environments->width(), ports->width());
        QSignalSpy changes(&tabs, &TabPickerView::selectedTabChanged);
        // Clicking the tab that is already selected emits nothing; clicking the other tab emits
        // once, with that tab.
        QTest::mouseClick(environments, Qt::LeftButton);
        QCOMPARE(changes.count(), 0);
        QTest::mouseClick(ports, Qt::LeftButton);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().first().value<AppTab>(), AppTab::Ports);
        QCOMPARE(tabs.selectedTab(), AppTab::Ports);
        // The selected tab has the 8 % background, the other none.
        const QImage selected = ports->grab().toImage();
        const QImage other = environments->grab().toImage();
        // Pixel 6 in from the left, at half height, differs between the selected and the
        // unselected tab.
        QVERIFY(selected.pixelColor(6, ports->height() / 2) !=
                other.pixelColor(6, environments->height() / 2));
        tabs.setParent(nullptr);
    }

    void formFieldSetsTheInputFontUnlessItHasItsOwn() {
        // The line edits have no parent until FormField takes them, as the parent check below
        // shows.
        auto *plain = new QLineEdit;
        auto *command = new QLineEdit;
        QFont monospaced = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        monospaced.setPixelSize(12);
        command->setFont(monospaced);
        FormField name(QStringLiteral("Name"), QStringLiteral("tag"), plain);
        FormField commandField(QStringLiteral("Command"), QStringLiteral("terminal"), command);
        // The plain field is given the 13-pixel input font, while the command field, which has a
        // font set, keeps its own.
        QCOMPARE(plain->font().pixelSize(), 13);
        QCOMPARE(command->font(), monospaced);
        QCOMPARE(name.findChild<QLabel *>(QStringLiteral("formFieldCaption"))->text(),
                 QStringLiteral("Name"));
        QCOMPARE(plain->parentWidget()->objectName(), QStringLiteral("formFieldBox"));
    }
};

TOLVIN_TEST_MAIN(TestSharedControls)
#include "tst_SharedControls.moc"
