/*
 * Widget tests for how the environments list animates hover controls and folder expansion, with
 * time advanced only by explicit AnimationClock steps so frames can be sampled at exact
 * milliseconds. Each test builds rows through the fixture's store and list helpers and lets them
 * settle for LazyRowStack::appearDuration. It then changes hover or expansion state and inspects
 * pictures, geometry and graphics effects frame by frame. Hover tests measure drawn pixels, as
 * summed alpha or as lightness above the row's fill, against an ease-out curve. Folder tests track
 * the rows below a folder against an ease-in-out and check that member rows stay clipped, beneath
 * the folder row and above the rows below.
 */
#include "AnimationClock.h"
#include "EnvironmentsListFixture.h"
#include "RecordingLauncher.h"
#include "ScreenImage.h"
#include "ScreenInk.h"
#include "TerminalScripts.h"
#include "TestRecords.h"
#include "TestSandbox.h"

#include "App/AppDelegate.h"
#include "App/Popover.h"
#include "Models/UuidString.h"
#include "Platform/DesktopReduceMotion.h"
#include "Platform/KdeConfig.h"
#include "Services/EnvironmentStore.h"
#include "Services/ProcessManager.h"
#include "Services/TunnelManager.h"
#include "Views/ContentView.h"
#include "Views/EnvironmentRowView.h"
#include "Views/EnvironmentsListView.h"
#include "Views/FolderRowView.h"
#include "Views/Helpers/Capsule.h"
#include "Views/Helpers/ClippedOpacityEffect.h"
#include "Views/Helpers/Fade.h"
#include "Views/LazyRowStack.h"
#include "Views/ListContentView.h"
#include "Views/ToolbarView.h"
#include "Views/TopLevelDropDelegate.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QCursor>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>

#include <algorithm>
#include <memory>
#include <optional>

class TestEnvironmentsListHoverAndFolders : public EnvironmentsListFixture {
    Q_OBJECT

private Q_SLOTS:
    // Runs the fade-out check once for an environment row's action bar and once for a folder row's
    // add button, since both are hover controls of a HoverRow.
    void hoverControlsFadeOutAsTheyFadeIn_data() {
        QTest::addColumn<bool>("folderRow");
        QTest::newRow("an environment row's actions") << false;
        QTest::newRow("a folder row's add button") << true;
    }

    // Leaving the row, its controls go at once (nothing left to click) while their picture fades out over
    // the same 0.15 s ease-out that brought them in.
    void hoverControlsFadeOutAsTheyFadeIn() {
        QFETCH(bool, folderRow);
        AnimationClock clock;
        const EnvironmentFolder tools = folder(QStringLiteral("Tools"));
        if (folderRow)
            store()->addFolder(tools);
        else
            addTopLevel({"A"});
        // Lets the rows' own appearance finish, so only the hover fade is in motion from here on.
        clock.step(LazyRowStack::appearDuration);
        auto *row =
            qobject_cast<HoverRow *>(folderRow ? rowWidget(QStringLiteral("Tools"))
                                               : static_cast<QWidget *>(environmentRow(QStringLiteral("A"))));
        QVERIFY(row);
        const QString controlsName =
            folderRow ? QStringLiteral("addEnvironmentButton") : QStringLiteral("actionBar");
        hover(row);
        clock.step(Fade::defaultDuration);
        // The controls exist only while hovering, so they are looked up by object name after the
        // fade-in has run its full course.
        QWidget *controls = row->findChild<QWidget *>(controlsName);
        QVERIFY(controls && controls->isVisible());
        // The controls' geometry is kept so the fading picture left behind can be told apart from
        // other fading pictures by standing in the same place.
        const QRect place = controls->geometry();
        // Measures how much a widget draws: it renders onto a transparent image and sums every
        // pixel's alpha, so a widget at half opacity gives about half the ink.
        const auto inkOf = [](QWidget *widget) {
            QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            qint64 ink = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    ink += qAlpha(image.pixel(x, y));
            }
            return ink;
        };
        // Unhover takes effect without any clock step, which is why the controls must already be
        // gone or hidden on the next line.
        unhover(row);
        QWidget *still = row->findChild<QWidget *>(controlsName);
        QVERIFY(!still || !still->isVisible());
        // What faded out as the controls came in may still wait for its deletion.
        QWidget *picture = nullptr;
        for (QWidget *candidate : row->findChildren<QWidget *>(QStringLiteral("fadingPicture"))) {
            // Only the picture standing exactly where the controls stood is the one left by
            // leaving the row.
            if (candidate->geometry() == place)
                picture = candidate;
        }
        QVERIFY(picture && picture->isVisible());
        const qint64 shown = inkOf(picture);
        // A zero here would mean the picture starts invisible instead of fading from full.
        QVERIFY(shown > 0);
        clock.step(Fade::defaultDuration / 2);
        render(QStringLiteral("hover-out-%1").arg(folderRow ? "folder" : "row"));
        const qint64 halfway = inkOf(picture);
        // An ease-out covers most of its change early: at half the time OutCubic is at 0.875, so
        // about an eighth of the ink remains, well under half.
        QVERIFY2(halfway > 0 && halfway < shown / 2,
                 qPrintable(QStringLiteral("%1 of %2").arg(halfway).arg(shown)));
        clock.step(Fade::defaultDuration / 2);
        // QTRY_VERIFY lets deferred deletion run; after the second half-step the fade is over and
        // no fading picture may remain.
        QTRY_VERIFY(!row->findChild<QWidget *>(QStringLiteral("fadingPicture")));
    }

    // Hovering a running row swaps "Running" and the chevron for the action bar in one 0.15 s ease-out
    // cross-fade, and leaving it swaps them back: in every frame the look going out has faded as far as
    // the one coming in has appeared.
    void hoverCrossFadesTheRunStateAndTheActionBar() {
        // The row is built alone in a holder widget so its pictures contain nothing but the row.
        AnimationClock clock;
        DevEnvironment web = environment(QStringLiteral("web"));
        web.status = RunStatus::Running;
        web.pid = 4242;
        QWidget holder;
        auto *row = new EnvironmentRowView(web, false, nullptr, nullptr, &holder);
        holder.resize(340, HoverRow::height);
        row->resize(holder.size());
        // Moves the real cursor well outside the window so the row cannot start out hovered.
        QCursor::setPos(holder.geometry().bottomRight() + QPoint(100, 100));
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        QVERIFY(!row->isHovering());
        const auto picture = [row] {
            // Flushes pending layout requests so each render shows the row as laid out after the
            // last change.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QImage image(row->size(), QImage::Format_ARGB32_Premultiplied);
            // A black background gives the lightness comparison a fixed base wherever the row
            // draws nothing.
            image.fill(Qt::black);
            row->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        const auto lightness = [](const QImage &image, int x, int y) {
            const QRgb pixel = image.pixel(x, y);
            return std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
        };
        // The share of its look at rest that a frame shows of the pixels only one of the two looks draws
        // (in the row's trailing half), over the row's fill as the frame draws it.
        const auto shown = [&](const QImage &frame, const QImage &look, const QImage &other) {
            // A point in the middle column, two pixels down, taken as the row's fill, which is
            // subtracted from every sampled pixel.
            const QPoint blank(look.width() / 2, 2);
            qreal drawn = 0;
            qreal atRest = 0;
            for (int y = 0; y < look.height(); ++y) {
                for (int x = look.width() / 2; x < look.width(); ++x) {
                    // Counts only pixels bright (at least 100) in this look and dark (at most 30)
                    // in the other, so each look is measured by the pixels it alone draws.
                    if (lightness(look, x, y) < 100 || lightness(other, x, y) > 30)
                        continue;
                    drawn += lightness(frame, x, y) - lightness(frame, blank.x(), blank.y());
                    atRest += lightness(look, x, y) - lightness(look, blank.x(), blank.y());
                }
            }
            // With no such pixels the result is -1, which fails every check below instead of
            // dividing by zero.
            return atRest > 0 ? drawn / atRest : -1;
        };
        const QImage plain = picture();
        row->setHovering(true);
        // The extra 50 ms carries the fade past its end so the hovered picture is the look at
        // rest.
        clock.step(Fade::defaultDuration + 50);
        const QImage hovered = picture();
        // Each look must show its own exclusive pixels in full against itself; this proves the
        // measure works before it is applied to frames.
        QVERIFY(shown(plain, plain, hovered) > 0.99 && shown(hovered, hovered, plain) > 0.99);
        const QEasingCurve easeOut(QEasingCurve::OutCubic);
        // The row is hovered at this point, so the first pass leaves the row and the second hovers
        // it again.
        for (const bool hovering : {false, true}) {
            const QImage &from = hovering ? plain : hovered;
            const QImage &to = hovering ? hovered : plain;
            row->setHovering(hovering);
            // Frames every 16 ms strictly inside the fade; with 0.15 s that is 16 through 144 ms.
            for (int at = 16; at < Fade::defaultDuration; at += 16) {
                clock.step(16);
                const QImage frame = picture();
                // OutCubic progress; e.g. at 80 ms, 80/150 = 0.533 gives 1 - 0.467^3, about 0.898.
                const qreal progress = easeOut.valueForProgress(at / qreal(Fade::defaultDuration));
                const qreal going = shown(frame, from, to);
                const qreal coming = shown(frame, to, from);
                const QString where = QStringLiteral("%1 at %2 ms: %3 out, %4 in, %5 expected in")
                                          .arg(hovering ? "hover" : "leave")
                                          .arg(at)
                                          .arg(going)
                                          .arg(coming)
                                          .arg(progress);
                // The outgoing look must be as far gone as the incoming one has come, each within
                // 0.15 of the curve.
                QVERIFY2(std::abs(going - (1 - progress)) < 0.15, qPrintable(where));
                QVERIFY2(std::abs(coming - progress) < 0.15, qPrintable(where));
            }
            // Carries the fade past its end before checking that the incoming look has fully
            // arrived.
            clock.step(50);
            QVERIFY(shown(picture(), to, from) > 0.98);
        }
    }

    // Runs the folder motion once opening and once closing.
    void foldersOpenAndCloseWithTheRowsAroundThem_data() {
        QTest::addColumn<bool>("expanding");
        QTest::newRow("expand") << true;
        QTest::newRow("collapse") << false;
    }

    // One 0.2 s ease-in-out: the rows below move with the members, which fade and move in from (or out
    // to) their top edge, whole at every step and beneath the folder's row; nothing is drawn over the rows
    // below.
    void foldersOpenAndCloseWithTheRowsAroundThem() {
        QFETCH(bool, expanding);
        AnimationClock clock;
        const EnvironmentFolder tools = folder(QStringLiteral("Tools"));
        store()->addFolder(tools);
        // Each member's command starts with "pnpm ", which is how members are told apart from
        // other rows below.
        for (const char *name : {"lint", "docs"})
            store()->add(environment(QString::fromLatin1(name), tools.id,
                                     QStringLiteral("pnpm ") + QString::fromLatin1(name)));
        // Enough rows below that the popover keeps its greatest height: it takes a smaller one at once.
        addTopLevel({"Alpha", "Beta", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10"});
        // For the collapse case the folder is opened first and allowed to settle before the toggle
        // under test.
        if (!expanding)
            m_content->toggleExpand(tools.id);
        clock.step(LazyRowStack::appearDuration);
        // Beta's row is built only once the popover has grown to its height, so QTRY_VERIFY waits
        // for that.
        QTRY_VERIFY(rowWidget(QStringLiteral("Beta"))); // once the popover has taken its height
        QWidget *popover = m_app->popover();
        const auto picture = [&](const QString &name) {
            QWidget *row = rowWidget(name);
            // Without the chevron, which turns at once.
            return popover->grab(QRect(row->mapTo(popover, QPoint()), row->size() - QSize(40, 0))).toImage();
        };
        const QStringList still{"Alpha", "Beta"};
        QHash<QString, QImage> atRest;
        for (const QString &name : still)
            atRest.insert(name, picture(name));
        // The rows' starting heights are the base for the expected shift and the eased positions
        // checked later.
        const int alphaBefore = rowWidget(QStringLiteral("Alpha"))->y();
        const int betaBefore = rowWidget(QStringLiteral("Beta"))->y();

        // Any Qt warning mentioning QPainter now fails the test, catching painting onto a widget
        // outside a paint event during the motion.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QPainter")));
        m_content->toggleExpand(tools.id);
        // Lets the toggle's queued work run so the motion has started before the first clock step.
        QCoreApplication::processEvents();
        QList<std::pair<int, int>> below; // Alpha's and Beta's places at 50 and 100 ms
        // Samples at 50 and 100 ms of the 0.2 s motion: a quarter and half of the way.
        for (int at : {50, 100}) {
            clock.step(50);
            render(QStringLiteral("folder-%1-%2ms").arg(expanding ? "expand" : "collapse").arg(at));
            below.append({rowWidget(QStringLiteral("Alpha"))->y(), rowWidget(QStringLiteral("Beta"))->y()});
            // What each row shows; the members are known by their command.
            QList<std::pair<QString, QRect>> shown;
            const ClippedOpacityEffect *member = nullptr;
            const QWidget *tools = rowWidget(QStringLiteral("Tools"));
            for (QWidget *row : list()->rows()->builtWidgets()) {
                if (!row->isVisible())
                    continue;
                const auto *effect = qobject_cast<ClippedOpacityEffect *>(row->graphicsEffect());
                const auto *name = row->findChild<QLabel *>(QStringLiteral("nameText"));
                if (!name)
                    name = row->findChild<QLabel *>(QStringLiteral("commandText"));
                QVERIFY(name);
                const QString where = QStringLiteral("%1 at %2 ms").arg(name->text()).arg(at);
                if (name->text().startsWith(QStringLiteral("pnpm "))) {
                    // Keeps the lint member's effect so its opacity can be checked as partial at
                    // each sample.
                    member = name->text() == QStringLiteral("pnpm lint") ? effect : member;
                    // A member must carry a ClippedOpacityEffect clipped to its whole rect, so it
                    // is faded but never cut.
                    QVERIFY2(effect && effect->clip() == row->rect(), qPrintable(where + " is cut"));
                    const QWidget *parent = row->parentWidget();
                    // Siblings later in the parent's child list are drawn on top, so a member
                    // listed before the folder row is drawn beneath it.
                    QVERIFY2(parent->children().indexOf(row) < parent->children().indexOf(tools),
                             qPrintable(where + " is drawn over the folder"));
                }
                shown.append({name->text(), row->geometry()});
            }
            QVERIFY(shown.size() >= 4);
            // The members stay above the rows below.
            for (const auto &[name, place] : std::as_const(shown)) {
                if (!name.startsWith(QStringLiteral("pnpm ")))
                    continue;
                for (const char *below : {"Alpha", "Beta"})
                    QVERIFY2(place.bottom() < rowWidget(QLatin1String(below))->y(),
                             qPrintable(QStringLiteral("%1 over %2 at %3 ms").arg(name, below).arg(at)));
            }
            // Alpha and Beta are grabbed where they stand now; matching their pictures at rest
            // proves nothing is drawn over them while they move.
            for (const QString &name : still)
                QVERIFY2(picture(name) == atRest.value(name), qPrintable(name + QStringLiteral(" covered")));
            QVERIFY(member);
            // Strictly between 0 and 1: the member is mid-fade at both samples.
            QVERIFY(member->opacity() > 0 && member->opacity() < 1);
        }
        clock.step(LazyRowStack::appearDuration);
        const int alphaAfter = rowWidget(QStringLiteral("Alpha"))->y();
        const int betaAfter = rowWidget(QStringLiteral("Beta"))->y();
        // Two members add their 48 px rows and 2 px more, so Alpha moves 98 px down when opening
        // and 98 px up when closing.
        QCOMPARE(alphaAfter - alphaBefore, (expanding ? 1 : -1) * (2 * 48 + 2));
        // Beta keeps its distance from Alpha, so the rows below move together.
        QCOMPARE(betaAfter - alphaAfter, betaBefore - alphaBefore);
        const QEasingCurve easeInOut(QEasingCurve::InOutQuad);
        for (int step = 0; step < 2; ++step) {
            // InOutQuad at 0.25 is 0.125 and at 0.5 is 0.5; opening, Alpha should be about 12 px
            // and then 49 px below its start, within 1 px.
            const qreal progress =
                easeInOut.valueForProgress((step + 1) * 50.0 / LazyRowStack::appearDuration);
            const int alpha = below.at(step).first;
            QVERIFY2(std::abs(alpha - (alphaBefore + (alphaAfter - alphaBefore) * progress)) <= 1,
                     qPrintable(QStringLiteral("Alpha at %1 after %2 ms").arg(alpha).arg((step + 1) * 50)));
            QCOMPARE(below.at(step).second - alpha, betaBefore - alphaBefore);
        }
        // After the motion, the member's row is found only when the folder ended open.
        QCOMPARE(rowWidget(QStringLiteral("lint")) != nullptr, expanding);
    }

    // A folder closed again while it opens turns back from where its rows are: nothing jumps.
    void aFolderToggledWhileItMovesTurnsBack() {
        AnimationClock clock;
        const EnvironmentFolder tools = folder(QStringLiteral("Tools"));
        store()->addFolder(tools);
        store()->add(environment(QStringLiteral("lint"), tools.id));
        addTopLevel({"Alpha"});
        clock.step(LazyRowStack::appearDuration);
        // Alpha's place with the folder closed is the base for every position below.
        const int closed = rowWidget(QStringLiteral("Alpha"))->y();
        m_content->toggleExpand(tools.id);
        clock.step(LazyRowStack::appearDuration / 2);
        const int halfway = rowWidget(QStringLiteral("Alpha"))->y();
        // At half of the opening, Alpha must be well on its way down, more than 10 px of the 49 px
        // move.
        QVERIFY2(halfway > closed + 10, qPrintable(QString::number(halfway)));
        // QPointer turns to null if the member row is deleted, so the later comparison also proves
        // the same widget survived.
        QPointer<QWidget> member = rowWidget(QStringLiteral("lint"));
        QVERIFY(member);
        m_content->toggleExpand(tools.id);
        // Reversing mid-motion must start from where Alpha stands, with no jump on the toggle
        // itself.
        QCOMPARE(rowWidget(QStringLiteral("Alpha"))->y(), halfway);
        clock.step(LazyRowStack::appearDuration / 2);
        const int returning = rowWidget(QStringLiteral("Alpha"))->y();
        // Half a duration after reversing, Alpha must be between its closed place and the turning
        // point.
        QVERIFY2(returning > closed && returning < halfway, qPrintable(QString::number(returning)));
        // Opened once more on the way: the same member row comes back from where it is.
        m_content->toggleExpand(tools.id);
        QCOMPARE(rowWidget(QStringLiteral("lint")), member.data());
        // Reopening also starts from Alpha's current place.
        QCOMPARE(rowWidget(QStringLiteral("Alpha"))->y(), returning);
        clock.step(LazyRowStack::appearDuration);
        // One member adds 49 px: a 48 px row and 1 px more.
        QCOMPARE(rowWidget(QStringLiteral("Alpha"))->y(), closed + 48 + 1);
        // At rest the member's effect is removed and it takes mouse events again.
        QVERIFY(!member->graphicsEffect());
        QVERIFY(!member->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
};

// Builds the test executable's main for this class; the moc include supplies Q_OBJECT's metadata
// for a class declared in a .cpp file.
TOLVIN_TEST_MAIN(TestEnvironmentsListHoverAndFolders)
#include "tst_EnvironmentsListHoverAndFolders.moc"
