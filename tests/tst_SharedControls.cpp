#include "AnimationClock.h"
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

using ButtonFactory = std::function<QAbstractButton *(std::function<void()>)>;
Q_DECLARE_METATYPE(ButtonFactory)

namespace {

// A panel holding a block that draws white, which holds a child with an opacity effect of its own (as
// a port row's kill button has).
struct FadeFixture {
    std::unique_ptr<QWidget> panel = std::make_unique<QWidget>();
    QPointer<QWidget> block = new QWidget(panel.get());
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
    int centre() const { return qGray(panel->grab().toImage().pixel(50, 50)); }
};

void hover(QWidget *widget, bool inside) {
    if (inside) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
        QCoreApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
    }
}

// The 13-pixel layout of a screen: a fixed-width panel holding the control.
std::unique_ptr<QWidget> panelWith(QWidget *control, int width = 340) {
    auto panel = std::make_unique<QWidget>();
    Colors::applyDarkPalette(panel.get());
    panel->setFixedWidth(width);
    auto *layout = new QVBoxLayout(panel.get());
    layout->addWidget(control);
    panel->show();
    return panel;
}

QStringList symbolTableNames() {
    QFile table(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../src/Views/Helpers/SymbolTable.txt"));
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("cannot read the symbol table");
    QStringList names;
    for (const QByteArray &line : table.readAll().split('\n')) {
        if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        names.append(QString::fromUtf8(line.split(' ').first()));
    }
    return names;
}

} // namespace

class TestSharedControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyTableSymbolIsEmbeddedAndDraws() {
        const QStringList names = symbolTableNames();
        QVERIFY(names.size() >= 40);
        QCOMPARE(Symbol::names(), [&] {
            QStringList sorted = names;
            sorted.sort();
            return sorted;
        }());
        for (const QString &name : names) {
            const QImage image = Symbol::pixmap(name, 16, Colors::red()).toImage();
            QVERIFY2(!image.isNull(), qPrintable(name));
            int tinted = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    if (pixel.alpha() > 200) {
                        const QColor red = Colors::red();
                        QVERIFY(qAbs(pixel.red() - red.red()) <= 4 &&
                                qAbs(pixel.green() - red.green()) <= 4 &&
                                qAbs(pixel.blue() - red.blue()) <= 4);
                        ++tinted;
                    }
                }
            }
            QVERIFY2(tinted > 4, qPrintable(name));
        }
    }

    void unknownSymbolDrawsNothing() {
        QVERIFY(!Symbol::exists(QStringLiteral("no.such.symbol")));
        QVERIFY(Symbol::pixmap(QStringLiteral("no.such.symbol"), 12, Colors::primary()).isNull());
    }

    void filledSymbolsAreSolid() {
        // The solid play triangle covers far more than its outline does.
        const auto covered = [](const QString &name) {
            const QImage image = Symbol::pixmap(name, 40, Qt::white).toImage();
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    count += image.pixelColor(x, y).alpha() > 128;
            return count;
        };
        QVERIFY(covered(QStringLiteral("play.fill")) > 2 * covered(QStringLiteral("chevron.right")));
    }

    // Points on a 24-unit grid, the icons' own: inside the disc away from the mark, and on the mark.
    void filledCircleSymbolsHaveTheirMarkCutOut_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPointF>("solid");
        QTest::addColumn<QPointF>("cut");
        QTest::newRow("xmark") << "xmark.circle.fill" << QPointF(12, 4.5) << QPointF(12, 12);
        QTest::newRow("checkmark") << "checkmark.circle.fill" << QPointF(12, 4.5) << QPointF(10.5, 14.5);
        QTest::newRow("warning") << "exclamationmark.triangle.fill" << QPointF(7, 19) << QPointF(12, 11);
        QTest::newRow("pencil") << "pencil.circle.fill" << QPointF(12, 3.5) << QPointF(12, 12);
    }

    void filledCircleSymbolsHaveTheirMarkCutOut() {
        QFETCH(QString, name);
        QFETCH(QPointF, solid);
        QFETCH(QPointF, cut);
        const QImage image = Symbol::pixmap(name, 40, Qt::white).toImage();
        const auto alphaAt = [&](QPointF point) {
            return image.pixelColor((point * image.width() / 24).toPoint()).alpha();
        };
        QVERIFY2(alphaAt(solid) > 200, qPrintable(QString::number(alphaAt(solid))));
        QVERIFY2(alphaAt(cut) < 60, qPrintable(QString::number(alphaAt(cut))));
    }

    // At the size of a small text the mark still reads: a clear cross through a solid disc, not a
    // smudge of half-covered pixels.
    void smallFilledCircleShowsItsMarkClearly_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qreal>("size");
        QTest::newRow("search clear, 10") << "xmark.circle.fill" << 10.0;
        QTest::newRow("kill, 11") << "xmark.circle.fill" << 11.0;
        QTest::newRow("fetch, 14") << "checkmark.circle.fill" << 14.0;
    }

    void smallFilledCircleShowsItsMarkClearly() {
        QFETCH(QString, name);
        QFETCH(qreal, size);
        const QImage image = Symbol::pixmap(name, size, Qt::white).toImage();
        const QPointF centre(image.width() / 2.0, image.height() / 2.0);
        // Within the inner part of the disc, the mark's pixels are clear and the rest solid.
        const qreal inner = image.width() * 0.3;
        int clear = 0;
        int solid = 0;
        int inside = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (QLineF(centre, QPointF(x + 0.5, y + 0.5)).length() > inner)
                    continue;
                ++inside;
                const int alpha = image.pixelColor(x, y).alpha();
                clear += alpha < 90;
                solid += alpha > 200;
            }
        }
        const QString counts = QStringLiteral("%1 clear, %2 solid of %3").arg(clear).arg(solid).arg(inside);
        QVERIFY2(clear >= 8, qPrintable(counts));
        QVERIFY2(solid * 4 >= inside, qPrintable(counts));
        // No more pixels half way than clear ones: the mark's lines are wide enough to read.
        QVERIFY2(inside - clear - solid <= clear, qPrintable(counts));
    }

    void capsuleIsRoundedByHalfItsHeight_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("one digit") << "1";
        QTest::newRow("two digits") << "12";
        QTest::newRow("process type") << "Development";
    }

    // 9-pixel bold text padded 5 and 1, on a shape whose ends are half circles: every pixel well inside
    // the ideal capsule is covered, every pixel well outside it (the corners) is clear.
    void capsuleIsRoundedByHalfItsHeight() {
        QFETCH(QString, text);
        Capsule capsule(Qt::white, QColor(0, 160, 0));
        capsule.setText(text);
        const QFontMetrics metrics(Fonts::system(9, QFont::Bold));
        // One line of 9-pixel text is 11 high, whatever the face.
        QCOMPARE(capsule.sizeHint(), QSize(metrics.horizontalAdvance(text) + 10, 1 + 11 + 1));
        capsule.resize(capsule.sizeHint());
        QImage image(capsule.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        capsule.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const qreal radius = image.height() / 2.0;
        const QLineF spine(radius, radius, image.width() - radius, radius);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QPointF point(x + 0.5, y + 0.5);
                const qreal along = qBound(spine.x1(), point.x(), spine.x2());
                const qreal distance = QLineF(point, QPointF(along, radius)).length();
                const int alpha = image.pixelColor(x, y).alpha();
                if (distance < radius - 1)
                    QVERIFY2(alpha > 200, qPrintable(QStringLiteral("(%1, %2) %3").arg(x).arg(y).arg(alpha)));
                else if (distance > radius + 0.75)
                    QVERIFY2(alpha < 40, qPrintable(QStringLiteral("(%1, %2) %3").arg(x).arg(y).arg(alpha)));
            }
        }
    }

    void labelTakesItsColourWhereverItSits_data() {
        QTest::addColumn<QString>("place");
        QTest::newRow("window") << "window";
        QTest::newRow("button") << "button";
        QTest::newRow("scroll area") << "scroll area";
    }

    // A label takes its text role from where it sits (a button's text, a viewport's text); the shared
    // colour setter holds in each place.
    void labelTakesItsColourWhereverItSits() {
        QFETCH(QString, place);
        std::unique_ptr<QWidget> top;
        QWidget *holder = nullptr;
        if (place == "button") {
            top = std::make_unique<QPushButton>();
            holder = top.get();
        } else if (place == "scroll area") {
            // The list's row stack: a viewport drawn in the field colours.
            auto *area = new QAbstractScrollArea;
            top.reset(area);
            holder = area->viewport();
        } else {
            top = std::make_unique<QWidget>();
            holder = top.get();
        }
        Colors::applyDarkPalette(top.get());
        top->resize(140, 40);
        auto *label = new QLabel(QStringLiteral("MMMMMMMM"), holder);
        label->setFont(Fonts::system(20, QFont::Black));
        label->setGeometry(0, 0, 120, 30);
        Colors::setTextColor(label, Colors::green());
        const QImage image = top->grab().toImage();
        int green = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                green += pixel.green() > 150 && pixel.red() < 120 && pixel.blue() < 150;
            }
        QVERIFY2(green > 20, qPrintable(QString::number(green)));
    }

    void menuItemTextsShowAmpersands_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("one") << "R&D";
        QTest::newRow("two") << "A & B & C";
        QTest::newRow("at the end") << "Tools&";
        QTest::newRow("doubled") << "R&&D";
        QTest::newRow("none") << "Tools";
        QTest::newRow("long, with one") << QStringLiteral("R&D_") + QString(300, u'x');
    }

    // A menu item shows the name as written, cut with an ellipsis when it would widen the menu past the
    // popover.
    void menuItemTextsShowAmpersands() {
        QFETCH(QString, name);
        QMenu menu;
        QAction *item = menu.addAction(Menus::itemText(name, menu.font()));
        const QString shown = item->iconText();
        if (QFontMetrics(menu.font()).horizontalAdvance(name) <= 260) {
            QCOMPARE(shown, name);
        } else {
            QVERIFY(shown.endsWith(QChar(0x2026)));
            QVERIFY(name.startsWith(shown.chopped(1)));
            QVERIFY(menu.sizeHint().width() <= 340);
        }
        QVERIFY(QKeySequence::mnemonic(item->text()).isEmpty());
    }

    // Ours and the edit menu Qt makes for a text field alike.
    void menusAreDark() {
        Menus::useDarkPalette();
        QWidget parent;
        Colors::applyDarkPalette(&parent);
        auto *field = new QLineEdit(&parent);
        QMenu ours(&parent);
        std::unique_ptr<QMenu> edit(field->createStandardContextMenu());
        for (QMenu *menu : {&ours, edit.get()}) {
            // Class palettes take effect when the widget is polished, before it first shows.
            menu->ensurePolished();
            QVERIFY(menu->palette().color(QPalette::Window).lightness() < 60);
            QVERIFY(menu->palette().color(QPalette::WindowText).lightness() > 180);
            QVERIFY(menu->palette().color(QPalette::Text).lightness() > 180);
        }
    }

    // User text never asks for more width than it gets: it wraps between words, or anywhere in a word
    // longer than a line, up to its lines, and the last line shown ends with an ellipsis.
    void userTextWrapsOrIsCutInItsWidth_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maximumLines");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("cut");
        const QString unbroken = QStringLiteral("acme_storefront_frontend_dev_server_staging_").repeated(7);
        QTest::newRow("fits") << "[::1]" << 1 << 1 << false;
        QTest::newRow("long address, one line")
            << "[2001:0db8:85a3:0000:0000:8a2e:0370:7334]" << 1 << 1 << true;
        QTest::newRow("unbroken, one line") << unbroken << 1 << 1 << true;
        QTest::newRow("unbroken, two lines") << unbroken << 2 << 2 << true;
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
        QCOMPARE(label->minimumSizeHint().width(), 0);
        const auto panel = panelWith(label, 160);
        qobject_cast<QVBoxLayout *>(panel->layout())->addStretch(1);
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        QCOMPARE(panel->width(), 160);
        const QStringList shown = label->shownLines();
        if (lines > 0)
            QCOMPARE(shown.size(), lines);
        else
            QVERIFY(shown.size() > 2);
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
        if (cut) {
            QVERIFY(joined.endsWith(QChar(0x2026)));
            QVERIFY(text.startsWith(joined.chopped(1)));
        } else {
            QCOMPARE(joined, text);
        }
        // Words stay whole where the text has spaces.
        if (text.contains(u' ')) {
            for (const QString &line : shown.mid(0, shown.size() - 1))
                QVERIFY2(line.endsWith(u' '), qPrintable(line));
        }
    }

    // A selection that runs past the ellipsis takes the rest of the text, and copying puts it on the
    // clipboard whole.
    void userTextSelectionCopiesTheWholeText() {
        const QString text = QStringLiteral("/home/dev/projects/") + QString(200, u'x');
        auto *label = new UserTextLabel(Fonts::monospaced(12), Colors::primary(), 2);
        label->setText(text);
        label->setSelectable(true);
        const auto panel = panelWith(label, 160);
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        QVERIFY(label->shownLines().last().endsWith(QChar(0x2026)));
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
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QPainter")));
        FadeFixture fixture;
        QVERIFY(QTest::qWaitForWindowExposed(fixture.panel.get()));
        QCOMPARE(fixture.centre(), 255);
        Fade::outAndDelete(fixture.block);
        QTRY_VERIFY(fixture.block.isNull());
        QCOMPARE(fixture.centre(), 255);
        QList<int> centres;
        for (int at = 0; at < Fade::defaultDuration; at += 30) {
            clock.step(30);
            centres.append(fixture.centre());
        }
        // Ease-out: most of the way early, then on down to nothing.
        QVERIFY2(centres.first() < 200 && centres.first() > 0, qPrintable(QString::number(centres.first())));
        QVERIFY(std::is_sorted(centres.crbegin(), centres.crend()));
        QCOMPARE(centres.last(), 0);
        QTRY_VERIFY(!fixture.panel->findChild<QWidget *>(QStringLiteral("fadingPicture")));
    }

    void filePanelsStartInTheFieldsFolderOrHome_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("fieldsFolder");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("existing folder") << "folder" << true;
        QTest::newRow("missing folder") << "missing" << false;
        QTest::newRow("a file") << "file" << false;
        QTest::newRow("relative") << "relative" << false;
    }

    void filePanelsStartInTheFieldsFolderOrHome() {
        QFETCH(QString, field);
        QFETCH(bool, fieldsFolder);
        const QString folder = TestSandbox::makeFolder(QStringLiteral("projects"));
        // The working directory holds a folder of the relative name; it must not be taken.
        const QString working = TestSandbox::makeFolder(QStringLiteral("started here"));
        QVERIFY(QDir(working).mkdir(QStringLiteral("relative")));
        TestSandbox::writeFile(folder + QStringLiteral("/notes.txt"), "x");
        const QString previous = QDir::currentPath();
        QDir::setCurrent(working);
        const QHash<QString, QString> paths = {{"folder", folder},
                                               {"missing", folder + QStringLiteral("/gone")},
                                               {"file", folder + QStringLiteral("/notes.txt")},
                                               {"relative", QStringLiteral("relative")}};
        const QString start = FilePanel::startFolder(paths.value(field));
        QDir::setCurrent(previous);
        QCOMPARE(start, fieldsFolder ? folder : QDir::homePath());
    }

    void rowActionIsA24SquareWithTooltip() {
        int clicks = 0;
        RowAction action(QStringLiteral("play.fill"), Colors::green(), QStringLiteral("Run"),
                         [&] { ++clicks; });
        auto panel = panelWith(&action);
        QCOMPARE(action.size(), QSize(24, 24));
        QCOMPARE(action.toolTip(), QStringLiteral("Run"));
        QCOMPARE(action.accessibleName(), QStringLiteral("Run"));
        QTest::mouseClick(&action, Qt::LeftButton);
        QCOMPARE(clicks, 1);
        action.setParent(nullptr);
    }

    void rowActionHoverShowsAtOnce() {
        RowAction action(QStringLiteral("folder"), Colors::primary(), QStringLiteral("Open in Finder"), {});
        QCOMPARE(action.fillOpacity(), 0.0);
        hover(&action, true);
        QCOMPARE(action.fillOpacity(), 0.08);
        hover(&action, false);
        QCOMPARE(action.fillOpacity(), 0.0);
    }

    void hoverFadesOverAFifthOfASecond_data() {
        QTest::addColumn<ButtonFactory>("make");
        QTest::addColumn<qreal>("rest");
        QTest::addColumn<qreal>("hovered");
        QTest::newRow("action row") << ButtonFactory([](std::function<void()> action) -> QAbstractButton * {
            return new ActionRow(QStringLiteral("play.fill"), Colors::green(), QStringLiteral("Run"), action);
        }) << 0.03 << 0.06;
        QTest::newRow("grid button") << ButtonFactory([](std::function<void()> action) -> QAbstractButton * {
            return new ActionGridButton(QStringLiteral("terminal"), Colors::primary(),
                                        QStringLiteral("Terminal"), action);
        }) << 0.03 << 0.08;
    }

    void hoverFadesOverAFifthOfASecond() {
        QFETCH(ButtonFactory, make);
        QFETCH(qreal, rest);
        QFETCH(qreal, hovered);
        AnimationClock clock;
        std::unique_ptr<QAbstractButton> button(make({}));
        const auto fill = [&] { return button->property("fillOpacity").toReal(); };
        // Every 10 ms strictly on the way until 0.15 s, there at 0.15 s; easing out, more than half the
        // way is covered in the first half of the time.
        const auto fades = [&](qreal from, qreal to) {
            QCOMPARE(fill(), from);
            qreal last = from;
            for (int at = 10; at < 150; at += 10) {
                clock.step(10);
                const qreal now = fill();
                QVERIFY2(std::abs(now - from) > std::abs(last - from) &&
                             std::abs(now - from) < std::abs(to - from),
                         qPrintable(QStringLiteral("%1 at %2 ms").arg(now).arg(at)));
                if (at == 70)
                    QVERIFY2(std::abs(now - from) > std::abs(to - from) / 2,
                             qPrintable(QString::number(now)));
                last = now;
            }
            clock.step(10);
            QCOMPARE(fill(), to);
            clock.step(100);
            QCOMPARE(fill(), to);
        };
        hover(button.get(), true);
        fades(rest, hovered);
        if (QTest::currentTestFailed())
            return;
        hover(button.get(), false);
        fades(hovered, rest);
    }

    void pressingChangesNoLook_data() {
        QTest::addColumn<ButtonFactory>("make");
        QTest::newRow("row action") << ButtonFactory([](std::function<void()> action) -> QAbstractButton * {
            return new RowAction(QStringLiteral("stop.fill"), Colors::red(), QStringLiteral("Stop"), action);
        });
        QTest::newRow("action row") << ButtonFactory([](std::function<void()> action) -> QAbstractButton * {
            return new ActionRow(QStringLiteral("link"), Colors::blue(),
                                 QStringLiteral("Share via Tunnelmole"), action);
        });
        QTest::newRow("grid button") << ButtonFactory([](std::function<void()> action) -> QAbstractButton * {
            return new ActionGridButton(QStringLiteral("folder"), Colors::primary(), QStringLiteral("Finder"),
                                        action);
        });
        QTest::newRow("whole-row button")
            << ButtonFactory([](std::function<void()> action) -> QAbstractButton * {
                   auto *row = new QPushButton(QStringLiteral("api  npm run dev"));
                   row->setStyle(NoHighlightButtonStyle::shared());
                   QObject::connect(row, &QPushButton::clicked, action);
                   return row;
               });
    }

    void pressingChangesNoLook() {
        QFETCH(ButtonFactory, make);
        int clicks = 0;
        QAbstractButton *button = make([&] { ++clicks; });
        auto panel = panelWith(button);
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        const QImage released = button->grab().toImage();
        button->setDown(true);
        const QImage pressed = button->grab().toImage();
        button->setDown(false);
        QCOMPARE(pressed, released);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 3, button->height() / 2));
        QCOMPARE(clicks, 1);
    }

    void noHighlightStyleDrawsNoBevel() {
        QPushButton plain(QStringLiteral("Row"));
        QPushButton bare(QStringLiteral("Row"));
        bare.setStyle(NoHighlightButtonStyle::shared());
        auto panel = panelWith(&bare);
        // Only the label's pixels: every pixel away from the text is the panel's background.
        const QImage image = bare.grab().toImage();
        QCOMPARE(image.pixelColor(1, 1), image.pixelColor(image.width() - 2, image.height() - 2));
        QCOMPARE(image.pixelColor(1, image.height() / 2), image.pixelColor(1, 1));
        bare.setParent(nullptr);
    }

    void actionRowFillsTheWidthWithItsPadding() {
        ActionRow row(QStringLiteral("globe"), Colors::primary(), QStringLiteral("Open localhost:3000"), {});
        auto panel = panelWith(&row);
        QCOMPARE(row.width(), 340 - 2 * panel->layout()->contentsMargins().left());
        // Padding 8 above and below one line of 13-pixel text, whatever the face.
        QCOMPARE(row.height(), 8 + 16 + 8);
        QCOMPARE(row.font().pixelSize(), 13);
        row.setParent(nullptr);
    }

    void gridCaptionShrinksThenIsCut_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("label");
        QTest::addColumn<qreal>("fontSize");
        QTest::newRow("fits") << 100 << QStringLiteral("Finder") << 10.0;
        const QString caption = QStringLiteral("Last Output");
        const int fitsAtNine = qCeil(QFontMetricsF(Fonts::system(9)).horizontalAdvance(caption)) + 8;
        QTest::newRow("shrinks") << fitsAtNine << caption << 9.0;
        QTest::newRow("at most to 80 %") << 40 << QStringLiteral("Visual Studio Code") << 8.0;
    }

    void gridCaptionShrinksThenIsCut() {
        QFETCH(int, width);
        QFETCH(QString, label);
        QFETCH(qreal, fontSize);
        ActionGridButton button(QStringLiteral("text.page"), Colors::primary(), label, {});
        button.resize(width, button.sizeHint().height());
        QCOMPARE(button.captionFontSize(), fontSize);
        // The icon area is 20 high whatever the caption.
        // The caption's line of 10-pixel text is 12 high, whatever the face.
        QCOMPARE(button.sizeHint().height(), 10 + 20 + 6 + 12 + 10);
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
        QCOMPARE(valueLeft(command), valueLeft(port));
        QCOMPARE(valueLeft(port), valueLeft(longLabel));
        QCOMPARE(command->findChild<QLabel *>(QStringLiteral("detailLabel"))->width(), 65);
        QVERIFY(valueLeft(command) > 65);
    }

    void detailRowLabelStandsOnItsValuesBaseline_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("monospaced");
        for (const char *family : {"DejaVu Sans", "Noto Sans", "Cantarell", "Liberation Sans"}) {
            QTest::newRow(qPrintable(QLatin1String(family) + QLatin1String(", proportional")))
                << QString::fromLatin1(family) << false;
            QTest::newRow(qPrintable(QLatin1String(family) + QLatin1String(", monospaced")))
                << QString::fromLatin1(family) << true;
        }
    }

    // Label and value are texts without descenders: the lowest row of ink of each is its baseline.
    void detailRowLabelStandsOnItsValuesBaseline() {
        QFETCH(QString, family);
        QFETCH(bool, monospaced);
        const QFont desktopFont = QApplication::font();
        const auto restore = qScopeGuard([&] { QApplication::setFont(desktopFont); });
        QApplication::setFont(QFont(family, 9));
        auto *row = new DetailRow(QStringLiteral("Port"), QStringLiteral("3000"), monospaced);
        const auto panel = panelWith(row);
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        const QImage image = row->grab().toImage();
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
        QVERIFY(lowestInk("detailLabel") > 0);
        QCOMPARE(lowestInk("detailLabel"), lowestInk("detailValue"));
    }

    void detailRowValueIsSelectableAndCutAfterTwoLines() {
        auto *row = new DetailRow(QStringLiteral("Directory"), QStringLiteral("word ").repeated(60), true);
        const auto panel = panelWith(row);
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        auto *value = row->findChild<UserTextLabel *>(QStringLiteral("detailValue"));
        auto *label = row->findChild<QLabel *>(QStringLiteral("detailLabel"));
        QTest::mousePress(value, Qt::LeftButton, {}, QPoint(0, 2));
        QTest::mouseRelease(value, Qt::LeftButton, {}, QPoint(value->width() - 1, value->height() - 2));
        QCOMPARE(value->selectedText(), value->text());
        QVERIFY(!(label->textInteractionFlags() & Qt::TextSelectableByMouse));
        const QFontMetrics valueMetrics(value->font());
        QCOMPARE(valueMetrics.horizontalAdvance(QStringLiteral("iiii")),
                 valueMetrics.horizontalAdvance(QStringLiteral("MMMM")));
        QCOMPARE(value->shownLines().size(), 2);
        QVERIFY(value->shownLines().last().endsWith(QChar(0x2026)));
        // Two lines of 11-pixel text, whatever the face.
        QCOMPARE(value->height(), 2 * 14);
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
        QVERIFY(clear->isHidden());
        QSignalSpy changes(&bar, &SearchBar::textChanged);
        QTest::keyClicks(field, QStringLiteral("ap"));
        QCOMPARE(changes.count(), 2);
        QCOMPARE(bar.text(), QStringLiteral("ap"));
        QVERIFY(!clear->isHidden());
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(bar.text(), QString());
        QCOMPARE(changes.last().first().toString(), QString());
        QVERIFY(clear->isHidden());
        QTest::keyClicks(field, QStringLiteral("  "));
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
        QTest::mouseClick(environments, Qt::LeftButton);
        QCOMPARE(changes.count(), 0);
        QTest::mouseClick(ports, Qt::LeftButton);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().first().value<AppTab>(), AppTab::Ports);
        QCOMPARE(tabs.selectedTab(), AppTab::Ports);
        // The selected tab has the 8 % background, the other none.
        const QImage selected = ports->grab().toImage();
        const QImage other = environments->grab().toImage();
        QVERIFY(selected.pixelColor(6, ports->height() / 2) !=
                other.pixelColor(6, environments->height() / 2));
        tabs.setParent(nullptr);
    }

    void formFieldSetsTheInputFontUnlessItHasItsOwn() {
        auto *plain = new QLineEdit;
        auto *command = new QLineEdit;
        QFont monospaced = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        monospaced.setPixelSize(12);
        command->setFont(monospaced);
        FormField name(QStringLiteral("Name"), QStringLiteral("tag"), plain);
        FormField commandField(QStringLiteral("Command"), QStringLiteral("terminal"), command);
        QCOMPARE(plain->font().pixelSize(), 13);
        QCOMPARE(command->font(), monospaced);
        QCOMPARE(name.findChild<QLabel *>(QStringLiteral("formFieldCaption"))->text(),
                 QStringLiteral("Name"));
        QCOMPARE(plain->parentWidget()->objectName(), QStringLiteral("formFieldBox"));
    }
};

TOLVIN_TEST_MAIN(TestSharedControls)
#include "tst_SharedControls.moc"
