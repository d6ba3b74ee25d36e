/*
 * Tests that the environments list shows most row changes at once, slides reordered rows, and
 * follows the desktop's reduced-motion setting, with animation time advanced only by
 * AnimationClock steps. LessMotion writes a KDE-style kdeglobals file into the user's config
 * location for the length of a scope, and tests wait until DesktopReduceMotion reports the setting
 * on before building rows. The drag tests reorder rows through the fixture's setDragged and
 * sendDrag helpers and compare every frame with the expected eased position, with a cross-fade, or
 * with the resting dividers. A data-driven test checks the pure readers that turn a portal value,
 * a GNOME setting or kdeglobals text into on, off or no answer.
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

namespace {

// The desktop asks for less motion the way KDE does (kdeglobals in the user's settings) for the life of
// the object.
class LessMotion {
public:
    // The file goes to the writable generic config location, where the application is expected to
    // find kdeglobals.
    LessMotion()
        : m_path(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                     .filePath(QStringLiteral("kdeglobals"))) {
        // The [General] group's factor of 1 must be ignored; only the [KDE] group's factor of 0
        // asks for less motion, as the KDE rows of reduceMotionReadings show.
        TestSandbox::writeFile(m_path,
                               "[General]\nAnimationDurationFactor=1\n[KDE]\nAnimationDurationFactor=0\n");
    }
    // Removes the file and waits for the application to see the setting off; it aborts if the
    // setting stays on, since every later test would run with less motion.
    ~LessMotion() {
        QFile::remove(m_path);
        if (!QTest::qWaitFor([] { return !DesktopReduceMotion::shared().isOn(); }))
            qFatal("the setting stays on");
    }
    // Copying is disabled because each copy's destructor would remove the same file.
    LessMotion(const LessMotion &) = delete;
    LessMotion &operator=(const LessMotion &) = delete;

    // Waits until the application has read it.
    static bool isRead() {
        return QTest::qWaitFor([] { return DesktopReduceMotion::shared().isOn(); });
    }

private:
    QString m_path;
};

} // namespace

class TestEnvironmentsListMotion : public EnvironmentsListFixture {
    Q_OBJECT

private Q_SLOTS:
    // The four changes that must not animate: adding, duplicating, deleting and filtering by
    // search.
    void listChangesShowAtOnce_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("add") << QStringLiteral("add");
        QTest::newRow("duplicate") << QStringLiteral("duplicate");
        QTest::newRow("delete") << QStringLiteral("delete");
        QTest::newRow("search") << QStringLiteral("search");
    }

    // Only opening a folder and moving a row animate: any other change of the rows shows whole in the
    // first frame after it, every row in its final place and none empty, still coming or still going.
    void listChangesShowAtOnce() {
        QFETCH(QString, change);
        AnimationClock clock;
        addTopLevel({"Alpha", "Beta", "Gamma", "Delta"});
        clock.step(LazyRowStack::appearDuration);
        QTRY_VERIFY(rowWidget(QStringLiteral("Delta")));
        // QPointer because deleting Beta may destroy its row widget.
        const QPointer<QWidget> beta = rowWidget(QStringLiteral("Beta"));
        if (change == QLatin1String("add"))
            store()->add(environment(QStringLiteral("Epsilon")));
        else if (change == QLatin1String("duplicate"))
            list()->duplicate(store()->environments().at(1));
        else if (change == QLatin1String("delete"))
            list()->deleteEnvironment(store()->environments().at(1));
        else
            list()->findChild<QLineEdit *>(QStringLiteral("searchField"))->setText(QStringLiteral("Gamma"));
        // Lets the change's queued work reach the list before the first frame is checked.
        QCoreApplication::processEvents();
        // Lists each visible built row as "name@y", marked " moving" while it carries a graphics
        // effect or ignores the mouse, both signs of a running animation; sorting makes the list
        // order-free.
        const auto placesNow = [this] {
            QStringList places;
            const LazyRowStack *rows = list()->rows();
            for (QWidget *row : rows->builtWidgets()) {
                if (!row->isVisible())
                    continue;
                const auto *name = row->findChild<QLabel *>(QStringLiteral("nameText"));
                places.append(
                    QStringLiteral("%1@%2").arg(name ? name->text() : QStringLiteral("?")).arg(row->y()));
                if (row->graphicsEffect() || row->testAttribute(Qt::WA_TransparentForMouseEvents))
                    places.last() += QStringLiteral(" moving");
            }
            places.sort();
            return places;
        };
        // Every row of the list, whole in its place, as far as the view reaches.
        const auto finalPlaces = [this] {
            QStringList places;
            const LazyRowStack *rows = list()->rows();
            int top = LazyRowStack::verticalPadding;
            for (qsizetype index = 0; index < rows->items().size(); ++index) {
                const LazyRowStack::Item &item = rows->items().at(index);
                if (!item.divider && top < rows->viewport()->height())
                    places.append(QStringLiteral("%1@%2")
                                      .arg(list()->model().environment(list()->entries().at(index)).name)
                                      .arg(top));
                top += item.height;
            }
            places.sort();
            return places;
        };
        // Compared right after the change and before any clock step: every row is already in its
        // final place and none is marked moving.
        QCOMPARE(placesNow(), finalPlaces());
        if (change == QLatin1String("delete"))
            QVERIFY(!beta || !beta->isVisible());
        // Nothing moves afterwards, while the popover takes its new height.
        for (int at = 0; at < LazyRowStack::appearDuration; at += 50) {
            clock.step(50);
            QCOMPARE(placesNow(), finalPlaces());
        }
    }

    // Runs the reorder once with normal motion and once with less motion asked for.
    void rowsPassedSlideToTheirPlaces_data() {
        QTest::addColumn<bool>("reduceMotion");
        QTest::newRow("rows move") << false;
        QTest::newRow("less motion: rows fade") << true;
    }

    // The live move: the rows passed move to their places in one 0.2 s ease-in-out, each frame between the
    // list as it stood and the list as it ends; with less motion asked for they stay in their new places
    // and cross-fade from the old ones.
    void rowsPassedSlideToTheirPlaces() {
        QFETCH(bool, reduceMotion);
        AnimationClock clock;
        // Optional so that LessMotion exists only for the reduced-motion row; it is destroyed, and
        // the setting cleared, when the test returns.
        std::optional<LessMotion> lessMotion;
        if (reduceMotion) {
            lessMotion.emplace();
            QVERIFY(LessMotion::isRead());
        }
        addTopLevel({"A", "B", "C", "D"});
        clock.step(LazyRowStack::appearDuration);
        QWidget *viewport = list()->rows()->viewport();
        const QImage before = viewport->grab().toImage();
        QHash<QString, int> from;
        for (const QString &name :
             {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")})
            from.insert(name, rowWidget(name)->y());
        // Dragging A onto C gives B, C, A, D: B takes A's place, C takes B's, A takes C's, and D
        // stays.
        const QHash<QString, int> to{{QStringLiteral("B"), from.value(QStringLiteral("A"))},
                                     {QStringLiteral("C"), from.value(QStringLiteral("B"))},
                                     {QStringLiteral("A"), from.value(QStringLiteral("C"))},
                                     {QStringLiteral("D"), from.value(QStringLiteral("D"))}};
        setDragged(QStringLiteral("A"));
        QVERIFY(sendDrag(QEvent::DragEnter, QStringLiteral("C")));
        QCOMPARE(orderNames(), (QStringList{"B", "C", "A", "D"}));
        // The first frame is the list as it stood.
        QCOMPARE(viewport->grab().toImage(), before);
        const QEasingCurve easeInOut(QEasingCurve::InOutQuad);
        // Samples at 50, 100 and 150 ms of the 0.2 s move.
        for (int at = 50; at < LazyRowStack::appearDuration; at += 50) {
            clock.step(50);
            render(QStringLiteral("reorder-%1-%2ms").arg(reduceMotion ? "fade" : "slide").arg(at));
            // InOutQuad gives 0.125, 0.5 and 0.875; e.g. B, moving up one row, is an eighth of the
            // way there at 50 ms.
            const qreal progress = easeInOut.valueForProgress(at / qreal(LazyRowStack::appearDuration));
            for (auto place = to.cbegin(); place != to.cend(); ++place) {
                const QWidget *row = rowWidget(place.key());
                QVERIFY(row && row->isVisible());
                const auto *effect = qobject_cast<const ClippedOpacityEffect *>(row->graphicsEffect());
                const bool moved = place.value() != from.value(place.key());
                const QString where =
                    QStringLiteral("%1 at %2 ms: y %3").arg(place.key()).arg(at).arg(row->y());
                if (reduceMotion) {
                    // With less motion a row jumps to its new place and only rows whose place
                    // changed carry an effect, whose opacity follows the same curve within 0.01.
                    QVERIFY2(row->y() == place.value(), qPrintable(where));
                    QCOMPARE(effect != nullptr, moved);
                    if (moved)
                        QVERIFY2(std::abs(effect->opacity() - progress) < 0.01, qPrintable(where));
                } else {
                    const qreal expected =
                        from.value(place.key()) + (place.value() - from.value(place.key())) * progress;
                    QVERIFY2(std::abs(row->y() - expected) <= 1, qPrintable(where));
                    QVERIFY2(!effect, qPrintable(where)); // whole all the way
                }
            }
        }
        // The last step reaches the full duration: every row is at its place with no effect left.
        clock.step(50);
        for (auto place = to.cbegin(); place != to.cend(); ++place) {
            QCOMPARE(rowWidget(place.key())->y(), place.value());
            QVERIFY(!rowWidget(place.key())->graphicsEffect());
        }
        const QImage settled = viewport->grab().toImage();
        clock.step(LazyRowStack::appearDuration);
        // A further full duration must leave the picture unchanged, so nothing is still animating;
        // the settled list must differ from the one before the drop.
        QCOMPARE(viewport->grab().toImage(), settled);
        QVERIFY(settled != before);
    }

    void lessMotionLeavesTheDividersInPlace_data() {
        // Drags are replayed pair by pair; "on to the end" drags A onto C and then onto D.
        QTest::addColumn<QStringList>("draggedOver"); // pairs: the row dragged, the row it enters
        QTest::addColumn<QStringList>("order");
        QTest::newRow("down past two") << QStringList{"A", "C"} << QStringList{"B", "C", "A", "D"};
        QTest::newRow("the last up") << QStringList{"D", "B"} << QStringList{"A", "D", "B", "C"};
        QTest::newRow("on to the end") << QStringList{"A", "C", "A", "D"} << QStringList{"B", "C", "D", "A"};
    }

    // With less motion asked for, the rows cross-fade to their new places while every divider stands in
    // its new place from the first frame: none moves, none shows under the last row.
    void lessMotionLeavesTheDividersInPlace() {
        QFETCH(QStringList, draggedOver);
        QFETCH(QStringList, order);
        AnimationClock clock;
        const LessMotion lessMotion;
        QVERIFY(LessMotion::isRead());
        addTopLevel({"A", "B", "C", "D"});
        clock.step(LazyRowStack::appearDuration);
        QWidget *viewport = list()->rows()->viewport();
        // The lines drawn across the list over the backdrop: most of their width lit, as no row's content is.
        const auto dividers = [this, viewport] {
            const QImage image = ScreenInk::flattened(m_app->popover()->grab().toImage());
            const QRect area(viewport->mapTo(m_app->popover(), QPoint()), viewport->size());
            QList<int> lines;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                int lit = 0;
                for (int x = area.left() + 30; x < area.right() - 30; ++x)
                    lit += qGray(image.pixel(x, y)) >= 8 ? 1 : 0;
                if (lit >= (area.width() - 60) * 9 / 10)
                    lines.append(y - area.top());
            }
            return lines;
        };
        QList<QList<int>> frames;
        for (qsizetype pair = 0; pair + 1 < draggedOver.size(); pair += 2) {
            setDragged(draggedOver.at(pair));
            QVERIFY(sendDrag(QEvent::DragEnter, draggedOver.at(pair + 1)));
            // The first frame is taken right after the drop, before any clock step.
            frames.append(dividers());
            // Then one frame every 16 ms through the whole duration of each drag.
            for (int at = 16; at <= LazyRowStack::appearDuration; at += 16) {
                clock.step(16);
                frames.append(dividers());
            }
        }
        QCOMPARE(orderNames(), order);
        clock.step(LazyRowStack::appearDuration);
        const QList<int> atRest = dividers();
        // Four rows at rest have three dividers between them, and none under the last row.
        QCOMPARE(atRest.size(), 3);
        const auto listed = [](const QList<int> &lines) {
            QStringList texts;
            for (const int y : lines)
                texts.append(QString::number(y));
            return texts.join(',');
        };
        // Every frame must show the dividers exactly where they rest.
        for (qsizetype frame = 0; frame < frames.size(); ++frame) {
            QVERIFY2(frames.at(frame) == atRest,
                     qPrintable(QStringLiteral("frame %1: dividers at %2, at rest %3")
                                    .arg(frame)
                                    .arg(listed(frames.at(frame)), listed(atRest))));
        }
    }

    // With less motion asked for, a folder's members still move in from their top edge.
    void membersMoveInWhateverTheSetting() {
        AnimationClock clock;
        const LessMotion lessMotion;
        QVERIFY(LessMotion::isRead());
        const EnvironmentFolder tools = folder(QStringLiteral("Tools"));
        store()->addFolder(tools);
        store()->add(environment(QStringLiteral("lint"), tools.id));
        addTopLevel({"Alpha"});
        clock.step(LazyRowStack::appearDuration);
        const QList<LazyRowStack::Item> &items = list()->rows()->items();
        // Under less motion every item is marked fadeOnly, yet a folder's members must still move
        // in, which the rest of this test checks.
        for (qsizetype index = 0; index < items.size(); ++index)
            QVERIFY2(items.at(index).fadeOnly, qPrintable(QString::number(index)));
        m_content->toggleExpand(tools.id);
        clock.step(LazyRowStack::appearDuration / 2);
        QWidget *member = rowWidget(QStringLiteral("lint"));
        const QWidget *folderRow = rowWidget(QStringLiteral("Tools"));
        // Halfway through the opening the member is still animating and so carries a graphics
        // effect.
        QVERIFY(member && member->graphicsEffect());
        // Half in: it hangs from the bottom of its half-open place, above the place's top.
        const int place = folderRow->geometry().bottom() + 2; // below the folder and its divider
        QVERIFY2(member->y() < place, qPrintable(QString::number(member->y())));
        clock.step(LazyRowStack::appearDuration / 2);
        // At the end of the motion the member rests exactly at its place.
        QCOMPARE(member->y(), place);
    }

    // Each row feeds one raw value to one reader and states the answer: on, off, or no answer.
    void reduceMotionReadings_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("on"); // 1 on, 0 off, -1 says nothing
        QTest::newRow("portal: reduced") << "portal" << QVariant(1u) << 1;
        QTest::newRow("portal: no preference") << "portal" << QVariant(0u) << 0;
        QTest::newRow("portal: unknown value") << "portal" << QVariant(7u) << 0;
        QTest::newRow("portal: not a number") << "portal" << QVariant(QStringLiteral("on")) << -1;
        QTest::newRow("portal: wrapped") << "portal" << QVariant::fromValue(QDBusVariant(QVariant(1u))) << 1;
        QTest::newRow("GNOME: animations off") << "gnome" << QVariant(false) << 1;
        QTest::newRow("GNOME: animations on") << "gnome" << QVariant(true) << 0;
        QTest::newRow("GNOME: wrapped") << "gnome" << QVariant::fromValue(QDBusVariant(QVariant(false))) << 1;
        QTest::newRow("GNOME: not a boolean") << "gnome" << QVariant(0u) << -1;
        QTest::newRow("KDE: instant") << "kde" << QVariant("[KDE]\nAnimationDurationFactor=0\n") << 1;
        QTest::newRow("KDE: slow") << "kde" << QVariant("[KDE]\nAnimationDurationFactor=2\n") << 0;
        QTest::newRow("KDE: immutable, spaced")
            << "kde" << QVariant("[General]\nx=1\n\n[KDE]\nAnimationDurationFactor[$i] = 0.0\n") << 1;
        QTest::newRow("KDE: other group")
            << "kde" << QVariant("[KDE Action Restrictions]\nAnimationDurationFactor=0\n") << -1;
        QTest::newRow("KDE: not set") << "kde" << QVariant("[KDE]\nSingleClick=false\n") << -1;
        QTest::newRow("KDE: garbage") << "kde" << QVariant("[KDE]\nAnimationDurationFactor=fast\n") << -1;
    }

    void reduceMotionReadings() {
        QFETCH(QString, source);
        QFETCH(QVariant, value);
        QFETCH(int, on);
        // KDE's reading is of a kdeglobals file with that text.
        const auto kdeGlobals = [&] {
            const QString config = TestSandbox::makeFolder(QStringLiteral("config"));
            TestSandbox::writeFile(config + QStringLiteral("/kdeglobals"), value.toByteArray());
            // Reads the setting from a kdeglobals file in a fresh sandbox folder holding the row's
            // text.
            return DesktopReduceMotion::fromKdeGlobals(KdeConfig(config, {}));
        };
        // Chooses the reader by the row's source; a portal value of 1 means reduced, and GNOME's
        // animations setting false means reduced.
        const std::optional<bool> read =
            source == QLatin1String("portal")  ? DesktopReduceMotion::fromReducedMotion(value)
            : source == QLatin1String("gnome") ? DesktopReduceMotion::fromEnableAnimations(value)
                                               : kdeGlobals();
        // A reading that gives no answer must be an empty optional, not a false.
        QCOMPARE(read.has_value(), on >= 0);
        if (read)
            QCOMPARE(*read, on == 1);
    }
};

// Builds the test executable's main for this class; the moc include supplies Q_OBJECT's metadata
// for a class declared in a .cpp file.
TOLVIN_TEST_MAIN(TestEnvironmentsListMotion)
#include "tst_EnvironmentsListMotion.moc"
