#include "HeldProcess.h"
#include "ScreenFitFixture.h"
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

namespace {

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

class TestScreenFitShortScreens : public ScreenFitFixture {
    Q_OBJECT

private Q_SLOTS:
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
};

TOLVIN_TEST_MAIN(TestScreenFitShortScreens)
#include "tst_ScreenFitShortScreens.moc"
