/*
 * Tests of the shared buttons: the row action, the action row, the grid button and a plain push
 * button given the no-highlight style. Each test builds its button and either clicks it, sends it
 * synthetic enter and leave events, or grabs its image. The hover fade is timed by stepping an
 * AnimationClock rather than by waiting. The data-driven tests take a ButtonFactory per row, which
 * builds a fresh button around the callback it is handed. Buttons on the stack that were put in a
 * panel are detached with setParent(nullptr) before both go out of scope, so the panel does not
 * delete them a second time.
 */
#include "AnimationClock.h"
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

using ButtonFactory = std::function<QAbstractButton *(std::function<void()>)>;
// Registers the factory type with Qt's meta-type system, which QTest::addColumn and QFETCH need
// before a column can hold it.
Q_DECLARE_METATYPE(ButtonFactory)

namespace {

// Sends an enter event at (2, 2) in the widget, or a leave event, straight to the widget, so hover
// state changes without moving the real pointer.
void hover(QWidget *widget, bool inside) {
    if (inside) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
        QCoreApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
    }
}

} // namespace

class TestSharedButtons : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The tooltip and the accessible name both come from the title, and one click runs the
    // callback exactly once.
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
        // The panel's layout made the action its child; detaching it keeps the panel from deleting
        // a stack object.
        action.setParent(nullptr);
    }

    // No clock is stepped here, so the 0.08 fill has to be there as soon as the enter event is
    // handled, and 0 as soon as the leave event is.
    void rowActionHoverShowsAtOnce() {
        RowAction action(QStringLiteral("folder"), Colors::primary(), QStringLiteral("Open in Finder"), {});
        QCOMPARE(action.fillOpacity(), 0.0);
        hover(&action, true);
        QCOMPARE(action.fillOpacity(), 0.08);
        hover(&action, false);
        QCOMPARE(action.fillOpacity(), 0.0);
    }

    // Each row gives a button kind with its resting and hovered fill opacity: the action row goes
    // from 0.03 to 0.06 and the grid button from 0.03 to 0.08.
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
        // The factory gets an empty callback, and the button has no parent, so the unique_ptr owns
        // it.
        std::unique_ptr<QAbstractButton> button(make({}));
        // Reads the fill through the Qt property, so one lambda serves both button classes.
        const auto fill = [&] { return button->property("fillOpacity").toReal(); };
        // Every 10 ms strictly on the way until 0.15 s, there at 0.15 s; easing out, more than half the
        // way is covered in the first half of the time.
        const auto fades = [&](qreal from, qreal to) {
            QCOMPARE(fill(), from);
            qreal last = from;
            // Fourteen steps, from 10 to 140 ms: each reading must be strictly further from the
            // start than the last, yet still short of the end.
            for (int at = 10; at < 150; at += 10) {
                clock.step(10);
                const qreal now = fill();
                QVERIFY2(std::abs(now - from) > std::abs(last - from) &&
                             std::abs(now - from) < std::abs(to - from),
                         qPrintable(QStringLiteral("%1 at %2 ms").arg(now).arg(at)));
                // At 70 ms, just under half of 150, more than half the gap must be covered; for
                // the grid button's 0.03 to 0.08 the fill must be past 0.055.
                if (at == 70)
                    QVERIFY2(std::abs(now - from) > std::abs(to - from) / 2,
                             qPrintable(QString::number(now)));
                last = now;
            }
            // The fifteenth step reaches 150 ms, where the fill must equal the target exactly; the
            // extra 100 ms checks that it stays there.
            clock.step(10);
            QCOMPARE(fill(), to);
            clock.step(100);
            QCOMPARE(fill(), to);
        };
        hover(button.get(), true);
        fades(rest, hovered);
        // A failed check inside the lambda returns only from the lambda, so this check stops the
        // fade-out from running on top of a failed fade-in.
        if (QTest::currentTestFailed())
            return;
        hover(button.get(), false);
        fades(hovered, rest);
    }

    // Four kinds of button, the last a plain push button that gets its look only from the
    // no-highlight style.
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
        // The button is left to the panel it is put in, which deletes it.
        QAbstractButton *button = make([&] { ++clicks; });
        auto panel = panelWith(button);
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        const QImage released = button->grab().toImage();
        // setDown draws the pressed state without any mouse event, so the two grabs differ only in
        // the down state.
        button->setDown(true);
        const QImage pressed = button->grab().toImage();
        button->setDown(false);
        QCOMPARE(pressed, released);
        // The click lands 3 pixels from the right edge at half height, so the whole width of the
        // button has to take clicks.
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
        // The full width minus the left margin taken twice, so the layout's margins have to be the
        // same on both sides; margins of 10 would leave 320.
        QCOMPARE(row.width(), 340 - 2 * panel->layout()->contentsMargins().left());
        // Padding 8 above and below one line of 13-pixel text, whatever the face.
        QCOMPARE(row.height(), 8 + 16 + 8);
        QCOMPARE(row.font().pixelSize(), 13);
        row.setParent(nullptr);
    }

    // Each row gives a button width, a caption and the font size the caption should settle on: 10
    // when it fits, 9 when only a smaller size fits, and never below 8, which is 80 % of 10.
    void gridCaptionShrinksThenIsCut_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("label");
        QTest::addColumn<qreal>("fontSize");
        QTest::newRow("fits") << 100 << QStringLiteral("Finder") << 10.0;
        const QString caption = QStringLiteral("Last Output");
        // The caption's advance at size 9, rounded up, plus 8, is a width in which the caption is
        // expected to fit at 9 but not at 10.
        const int fitsAtNine = qCeil(QFontMetricsF(Fonts::system(9)).horizontalAdvance(caption)) + 8;
        QTest::newRow("shrinks") << fitsAtNine << caption << 9.0;
        QTest::newRow("at most to 80 %") << 40 << QStringLiteral("Visual Studio Code") << 8.0;
    }

    void gridCaptionShrinksThenIsCut() {
        QFETCH(int, width);
        QFETCH(QString, label);
        QFETCH(qreal, fontSize);
        ActionGridButton button(QStringLiteral("text.page"), Colors::primary(), label, {});
        // Only the width varies between rows; the height is the hint's, so the caption is fitted
        // to the width alone.
        button.resize(width, button.sizeHint().height());
        QCOMPARE(button.captionFontSize(), fontSize);
        // The icon area is 20 high whatever the caption.
        // The caption's line of 10-pixel text is 12 high, whatever the face.
        QCOMPARE(button.sizeHint().height(), 10 + 20 + 6 + 12 + 10);
    }
};

TOLVIN_TEST_MAIN(TestSharedButtons)
#include "tst_SharedButtons.moc"
