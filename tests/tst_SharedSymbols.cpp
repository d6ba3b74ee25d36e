/*
 * Checks the shared drawing helpers by reading their pixels: each name in the symbol table must be
 * embedded in `Symbol` and draw in the colour it is given, and unknown names must draw nothing.
 * Filled symbols must be solid, with their marks cut out clearly even at small text sizes. A
 * `Capsule` must size itself from its bold 9-pixel text and paint ends that are half circles. Each
 * check renders into an image and tests alpha against fixed thresholds, leaving a band of edge
 * pixels where antialiasing may fall either way.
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

namespace {

// Takes the first space-separated word of each line of the table, in file order, skipping blank
// lines and lines whose first character is '#'; a table that cannot be opened stops the whole run
// through `qFatal`.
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

class TestSharedSymbols : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyTableSymbolIsEmbeddedAndDraws() {
        const QStringList names = symbolTableNames();
        // A floor on the count, so that a table read as nearly empty cannot pass the comparisons
        // below.
        QVERIFY(names.size() >= 40);
        // `Symbol::names()` must return exactly the table's entries in sorted order, so a name
        // missing on either side, or added on either side, fails here.
        QCOMPARE(Symbol::names(), [&] {
            QStringList sorted = names;
            sorted.sort();
            return sorted;
        }());
        for (const QString &name : names) {
            // Drawn at 16 in red so that every opaque pixel can be checked against that one
            // colour.
            const QImage image = Symbol::pixmap(name, 16, Colors::red()).toImage();
            QVERIFY2(!image.isNull(), qPrintable(name));
            int tinted = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    // Only pixels above alpha 200 are checked, because edge pixels mix coverage
                    // into their colour; each channel may differ from red by at most 4.
                    if (pixel.alpha() > 200) {
                        const QColor red = Colors::red();
                        QVERIFY(qAbs(pixel.red() - red.red()) <= 4 &&
                                qAbs(pixel.green() - red.green()) <= 4 &&
                                qAbs(pixel.blue() - red.blue()) <= 4);
                        ++tinted;
                    }
                }
            }
            // More than 4 fully tinted pixels are required, so a symbol that draws a near-empty
            // image fails even though its few pixels have the right colour.
            QVERIFY2(tinted > 4, qPrintable(name));
        }
    }

    void unknownSymbolDrawsNothing() {
        QVERIFY(!Symbol::exists(QStringLiteral("no.such.symbol")));
        // An unknown name gives a null pixmap rather than a blank image of the requested size.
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
        // The filled triangle must cover more than twice as many pixels as the chevron's outline
        // does.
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
            // Scales from the 24-unit grid by the image's actual width rather than the requested
            // 40; for example, with a width of 40, (12, 4.5) becomes (20, 7.5), which `toPoint`
            // rounds to pixel (20, 8).
            return image.pixelColor((point * image.width() / 24).toPoint()).alpha();
        };
        // The point inside the disc must be nearly opaque, and the point on the mark nearly clear;
        // on failure the message gives the alpha that was found.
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
        // Uses the centre of the image, not of a pixel, so an even width such as 10 gives (5, 5).
        const QPointF centre(image.width() / 2.0, image.height() / 2.0);
        // Within the inner part of the disc, the mark's pixels are clear and the rest solid.
        const qreal inner = image.width() * 0.3;
        int clear = 0;
        int solid = 0;
        int inside = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Measures from each pixel's centre, hence the 0.5 offsets.
                if (QLineF(centre, QPointF(x + 0.5, y + 0.5)).length() > inner)
                    continue;
                ++inside;
                const int alpha = image.pixelColor(x, y).alpha();
                // Below alpha 90 counts as clear and above 200 as solid; anything in between
                // counts as half covered.
                clear += alpha < 90;
                solid += alpha > 200;
            }
        }
        const QString counts = QStringLiteral("%1 clear, %2 solid of %3").arg(clear).arg(solid).arg(inside);
        // At least 8 clear pixels must form the mark, and at least a quarter of the inner pixels
        // must be solid; with the roughly 28 pixels at size 10, that is 8 clear and 7 solid.
        QVERIFY2(clear >= 8, qPrintable(counts));
        QVERIFY2(solid * 4 >= inside, qPrintable(counts));
        // No more pixels half way than clear ones: the mark's lines are wide enough to read.
        QVERIFY2(inside - clear - solid <= clear, qPrintable(counts));
    }

    void capsuleIsRoundedByHalfItsHeight_data() {
        // The texts range from one narrow character to a word, so that both a nearly round capsule
        // and a long one are checked.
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
        // The metrics of the same bold 9-pixel system font give the expected width: the text's
        // advance plus 5 of padding on each side.
        const QFontMetrics metrics(Fonts::system(9, QFont::Bold));
        // One line of 9-pixel text is 11 high, whatever the face.
        QCOMPARE(capsule.sizeHint(), QSize(metrics.horizontalAdvance(text) + 10, 1 + 11 + 1));
        // Resizing to the hint makes the rendered image exactly the shape's bounding box.
        capsule.resize(capsule.sizeHint());
        QImage image(capsule.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // The image starts transparent, and only `DrawChildren` is passed, so the window
        // background is not painted; any opaque pixel comes from the capsule's own drawing.
        capsule.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // With a height of 1 + 11 + 1 = 13, the radius is 6.5.
        const qreal radius = image.height() / 2.0;
        // The spine joins the centres of the two end circles, so the ideal shape is every point
        // within the radius of that line.
        const QLineF spine(radius, radius, image.width() - radius, radius);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QPointF point(x + 0.5, y + 0.5);
                // Clamping the x coordinate to the spine gives the nearest spine point, so
                // `distance` is the distance to the capsule's centre line, whether the pixel lies
                // at an end or in the middle.
                const qreal along = qBound(spine.x1(), point.x(), spine.x2());
                const qreal distance = QLineF(point, QPointF(along, radius)).length();
                const int alpha = image.pixelColor(x, y).alpha();
                // Pixels nearer than 5.5 must be covered and pixels farther than 7.25 must be
                // clear; the band between is left to antialiasing. For example, corner pixel (0,
                // 0) lies about 8.49 from (6.5, 6.5), so it must be clear.
                if (distance < radius - 1)
                    QVERIFY2(alpha > 200, qPrintable(QStringLiteral("(%1, %2) %3").arg(x).arg(y).arg(alpha)));
                else if (distance > radius + 0.75)
                    QVERIFY2(alpha < 40, qPrintable(QStringLiteral("(%1, %2) %3").arg(x).arg(y).arg(alpha)));
            }
        }
    }
};

TOLVIN_TEST_MAIN(TestSharedSymbols)
#include "tst_SharedSymbols.moc"
