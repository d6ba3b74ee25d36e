/*
 * Tests how the tray icon's glyph is coloured for the panel behind it, and how the panel's colour
 * scheme is found. The scheme comes from the application palette, from the desktop portal's
 * colour-scheme value, or from Plasma's configuration files. Glyph cases render
 * TrayIconImage::pixmap and score it against a panel colour with GlyphContrast. The threshold
 * readsAt is checked from both sides: drawn glyphs must meet it, and a plain glyph near the
 * panel's lightness must not. Configuration cases write files into TestSandbox folders and read
 * them through PanelColorScheme, directly or through a started instance that must notice a
 * replaced plasmarc.
 */
#include "GlyphContrast.h"
#include "TestSandbox.h"

#include "Platform/DesktopColorScheme.h"
#include "Platform/KdeConfig.h"
#include "Platform/PanelColorScheme.h"
#include "Views/Helpers/Symbol.h"
#include "Views/Helpers/TrayIconImage.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStyle>
#include <QtTest>

using Scheme = DesktopColorScheme::Scheme;

namespace {
// Rows with a known scheme pair it with the panel it describes.
const QColor darkPanel(0x35, 0x35, 0x35);
const QColor lightPanel(0xd6, 0xd6, 0xd6);
// A threshold on readableContrast's result, in GlyphContrast's own scale.
constexpr int readsAt = 100;
} // namespace

class TestTrayIconImage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void glyphReadsOnItsPanel_data() {
        QTest::addColumn<Scheme>("scheme");
        QTest::addColumn<QColor>("panel");
        QTest::addColumn<int>("side");
        // Each side adds four rows, and the glyph must come back exactly side by side pixels.
        for (const int side : {16, 22, 32, 64}) {
            const QByteArray size = QByteArray::number(side);
            // With no known scheme the same glyph has to read on both a dark and a light panel.
            QTest::newRow("no scheme, dark panel, " + size) << Scheme::Unknown << darkPanel << side;
            QTest::newRow("no scheme, light panel, " + size) << Scheme::Unknown << lightPanel << side;
            QTest::newRow("dark scheme, " + size) << Scheme::Dark << darkPanel << side;
            QTest::newRow("light scheme, " + size) << Scheme::Light << lightPanel << side;
        }
    }

    void glyphReadsOnItsPanel() {
        QFETCH(Scheme, scheme);
        QFETCH(QColor, panel);
        QFETCH(int, side);
        const QImage glyph = TrayIconImage::pixmap(side, scheme).toImage();
        QCOMPARE(glyph.size(), QSize(side, side));
        const int contrast = GlyphContrast::readableContrast(glyph, panel);
        QVERIFY2(contrast >= readsAt, qPrintable(QStringLiteral("%1 apart").arg(contrast)));
    }

    // The measure tells a glyph drawn in one colour near the panel's from one that reads.
    void plainGlyphOfThePanelsLightnessDoesNotRead_data() {
        QTest::addColumn<QColor>("glyph");
        QTest::addColumn<QColor>("panel");
        QTest::newRow("black on dark") << QColor(Qt::black) << darkPanel;
        QTest::newRow("white on light") << QColor(Qt::white) << lightPanel;
    }

    void plainGlyphOfThePanelsLightnessDoesNotRead() {
        QFETCH(QColor, glyph);
        QFETCH(QColor, panel);
        // Black on the dark panel and white on the light one must score under readsAt. This shows
        // the threshold is not met by just any glyph.
        const QImage plain = Symbol::pixmap(QStringLiteral("terminal.fill"), 22 / 1.2, glyph).toImage();
        QVERIFY(GlyphContrast::readableContrast(plain, panel) < readsAt);
    }

    void knownSchemeDrawsInOneContrastingColour_data() {
        QTest::addColumn<Scheme>("scheme");
        QTest::addColumn<bool>("light");
        QTest::newRow("dark panels get a light glyph") << Scheme::Dark << true;
        QTest::newRow("light panels get a dark glyph") << Scheme::Light << false;
    }

    void knownSchemeDrawsInOneContrastingColour() {
        QFETCH(Scheme, scheme);
        QFETCH(bool, light);
        // After conversion to ARGB32, pixel() gives straight, not premultiplied, values, so the
        // luma is that of the colour itself.
        const QImage glyph =
            TrayIconImage::pixmap(22, scheme).toImage().convertToFormat(QImage::Format_ARGB32);
        int opaque = 0;
        for (int y = 0; y < glyph.height(); ++y) {
            for (int x = 0; x < glyph.width(); ++x) {
                const QRgb pixel = glyph.pixel(x, y);
                // Only fully opaque pixels are judged, because partly transparent edge pixels
                // blend with whatever lies behind them.
                if (qAlpha(pixel) < 255)
                    continue;
                ++opaque;
                // Every opaque pixel must fall on the expected side of mid-grey.
                QCOMPARE(GlyphContrast::luma(QColor(pixel)) > 128, light);
            }
        }
        // Requiring more than 20 opaque pixels keeps an empty or near-empty glyph from passing
        // without any pixel being checked.
        QVERIFY(opaque > 20);
    }

    // The platform theme's palette, where it gives one, tells the scheme; the style's own palette does not.
    void schemeOfThePalette_data() {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<Scheme>("scheme");
        // The window colour of the style's standard palette alone must not count as a scheme.
        QTest::newRow("the style's own")
            << QApplication::style()->standardPalette().color(QPalette::Window) << Scheme::Unknown;
        QTest::newRow("dark") << QColor(0x20, 0x20, 0x24) << Scheme::Dark;
        QTest::newRow("light") << QColor(0xfa, 0xfa, 0xfa) << Scheme::Light;
    }

    void schemeOfThePalette() {
        QFETCH(QColor, window);
        QFETCH(Scheme, scheme);
        // The unchanged application palette must already read as Unknown; otherwise the rows below
        // would prove nothing.
        QCOMPARE(TrayIconImage::schemeOfPalette(), Scheme::Unknown);
        const QPalette before = QApplication::palette();
        QPalette palette = before;
        palette.setColor(QPalette::Window, window);
        QApplication::setPalette(palette);
        const Scheme found = TrayIconImage::schemeOfPalette();
        // The palette is restored before the comparison, because a failing QCOMPARE returns at
        // once and would leave the changed palette for later rows.
        QApplication::setPalette(before);
        QCOMPARE(found, scheme);
    }

    void portalValues_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<Scheme>("scheme");
        // Wraps a value in a QDBusVariant, as a D-Bus reply carries it; applying it twice nests
        // the variants.
        const auto wrapped = [](const QVariant &inner) { return QVariant::fromValue(QDBusVariant(inner)); };
        QTest::newRow("no preference") << QVariant(0u) << Scheme::Unknown;
        QTest::newRow("prefers dark") << QVariant(1u) << Scheme::Dark;
        QTest::newRow("prefers light") << QVariant(2u) << Scheme::Light;
        // Numbers outside the three known values read as Unknown, like no preference at all.
        QTest::newRow("unknown number") << QVariant(7u) << Scheme::Unknown;
        QTest::newRow("dark, wrapped twice as Read gives it")
            << wrapped(wrapped(QVariant(1u))) << Scheme::Dark;
        QTest::newRow("light, wrapped once") << wrapped(QVariant(2u)) << Scheme::Light;
        QTest::newRow("not a number") << wrapped(QVariant(QStringLiteral("dark"))) << Scheme::Unknown;
        QTest::newRow("nothing") << QVariant() << Scheme::Unknown;
    }

    void portalValues() {
        QFETCH(QVariant, value);
        QFETCH(Scheme, scheme);
        QCOMPARE(DesktopColorScheme::fromPortalValue(value), scheme);
    }

    // Plasma's panel takes the colours of its Plasma style where the style has a colours file, else the
    // desktop's colour scheme: each file is written only where a row gives it.
    void plasmaPanelScheme_data() {
        QTest::addColumn<QByteArray>("plasmarc");
        QTest::addColumn<QByteArray>("kdeglobals");
        QTest::addColumn<QString>("styleWithColors");
        QTest::addColumn<QByteArray>("styleColors");
        QTest::addColumn<Scheme>("scheme");
        const QByteArray darkColors = "[Colors:Window]\nBackgroundNormal=49,54,59\n";
        const QByteArray lightColors = "[Colors:Window]\nBackgroundNormal=239,240,241\n";
        const QByteArray breezeDarkStyle = "[Theme]\nname=breeze-dark\n";
        // The third column names the style folder that gets a colours file, and the fourth is that
        // file's text. An empty name writes no colours file.
        QTest::newRow("Breeze Twilight: light applications, dark style")
            << breezeDarkStyle << lightColors << "breeze-dark" << darkColors << Scheme::Dark;
        QTest::newRow("Breeze Twilight as the global theme writes it: among the defaults")
            << QByteArray("kdedefaults:") + breezeDarkStyle << QByteArray("kdedefaults:") + lightColors
            << "breeze-dark" << darkColors << Scheme::Dark;
        // The user's own name=default comes before kdedefaults: and wins over the global theme's
        // breeze-dark. With no colours file for default, kdeglobals' light colours decide.
        QTest::newRow("the user's style over the global theme's")
            << QByteArray("[Theme]\nname=default\nkdedefaults:[Theme]\nname=breeze-dark\n") << lightColors
            << "breeze-dark" << darkColors << Scheme::Light;
        // breeze-dark's colours file exists, but with no plasmarc nothing selects that style, so
        // kdeglobals decides.
        QTest::newRow("Breeze: default style, light scheme")
            << QByteArray() << lightColors << "breeze-dark" << darkColors << Scheme::Light;
        QTest::newRow("Breeze Dark's scheme under a style without colours")
            << QByteArray("[Theme]\nname=default\n") << darkColors << QString() << QByteArray()
            << Scheme::Dark;
        QTest::newRow("a light style over a dark scheme")
            << QByteArray("[Theme]\nname=light\n") << darkColors << "light" << lightColors << Scheme::Light;
        QTest::newRow("nothing configured: Breeze")
            << QByteArray() << QByteArray() << QString() << QByteArray() << Scheme::Light;
        // The file lands at cleanPath of "…/styles/plasma/desktoptheme/../../evil/colors", which
        // is "…/styles/evil/colors", outside the styles' folder. Its dark colours must be ignored,
        // leaving Light from kdeglobals.
        QTest::newRow("a style name outside the styles' folder")
            << QByteArray("[Theme]\nname=../../evil\n") << lightColors << "../../evil" << darkColors
            << Scheme::Light;
    }

    void plasmaPanelScheme() {
        QFETCH(QByteArray, plasmarc);
        QFETCH(QByteArray, kdeglobals);
        QFETCH(QString, styleWithColors);
        QFETCH(QByteArray, styleColors);
        QFETCH(Scheme, scheme);
        const QString config = TestSandbox::makeFolder(QStringLiteral("config"));
        const QString empty = TestSandbox::makeFolder(QStringLiteral("data-empty"));
        // readScheme is given the empty data folder first, so it must search past a folder with no
        // styles.
        const QString data = TestSandbox::makeFolder(QStringLiteral("data")) + QStringLiteral("/styles");
        // Text after "kdedefaults:" goes into the global theme's defaults, before it into the user's file.
        const auto writeConfig = [&](const QString &name, const QByteArray &text) {
            // For example, "[Theme]\nname=default\nkdedefaults:[Theme]\nname=breeze-dark\n" writes
            // "[Theme]\nname=default\n" to config/plasmarc and the rest to
            // config/kdedefaults/plasmarc. An empty own part writes no user file.
            const qsizetype split = text.indexOf("kdedefaults:");
            const QByteArray own = split < 0 ? text : text.left(split);
            if (!own.isEmpty())
                TestSandbox::writeFile(config + QLatin1Char('/') + name, own);
            if (split >= 0)
                TestSandbox::writeFile(config + QStringLiteral("/kdedefaults/") + name,
                                       text.mid(split + qsizetype(qstrlen("kdedefaults:"))));
        };
        writeConfig(QStringLiteral("plasmarc"), plasmarc);
        writeConfig(QStringLiteral("kdeglobals"), kdeglobals);
        if (!styleWithColors.isEmpty())
            TestSandbox::writeFile(QDir::cleanPath(data + QStringLiteral("/plasma/desktoptheme/") +
                                                   styleWithColors + QStringLiteral("/colors")),
                                   styleColors);
        QCOMPARE(PanelColorScheme::readScheme(KdeConfig(config, {}), {empty, data}), scheme);
    }

    // In a Plasma session a change of global theme (plasmarc and kdeglobals replaced) turns the icon at
    // once; outside one nothing is read.
    void plasmaPanelSchemeFollowsChanges() {
        const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
        // The scope guard restores the variable on every return, including a failing check.
        const auto restore = qScopeGuard([&] { qputenv("XDG_CURRENT_DESKTOP", desktop); });
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        // Light colours for the applications and a dark colours file for the style tolvin-dark,
        // but no plasmarc yet, so nothing selects that style at first.
        TestSandbox::writeFile(config + QStringLiteral("/kdeglobals"),
                               "[Colors:Window]\nBackgroundNormal=239,240,241\n");
        TestSandbox::writeFile(data + QStringLiteral("/plasma/desktoptheme/tolvin-dark/colors"),
                               "[Colors:Window]\nBackgroundNormal=20,20,20\n");
        // Removes what this case wrote, also on failure, so that later cases read no leftover
        // configuration.
        const auto removeFiles = qScopeGuard([&] {
            QFile::remove(config + QStringLiteral("/kdeglobals"));
            QFile::remove(config + QStringLiteral("/plasmarc"));
            QDir(data + QStringLiteral("/plasma")).removeRecursively();
        });

        qputenv("XDG_CURRENT_DESKTOP", "GNOME");
        PanelColorScheme elsewhere;
        elsewhere.start();
        // Outside a Plasma session the files are present but ignored, so the scheme stays Unknown.
        QCOMPARE(elsewhere.scheme(), Scheme::Unknown);

        qputenv("XDG_CURRENT_DESKTOP", "KDE");
        PanelColorScheme panel;
        // The spy is attached before start, so the first reading counts as one change.
        QSignalSpy changed(&panel, &PanelColorScheme::schemeChanged);
        panel.start();
        QCOMPARE(panel.scheme(), Scheme::Light);
        QCOMPARE(changed.count(), 1);
        // Replaced whole, as KDE writes its configuration.
        const QString written = config + QStringLiteral("/plasmarc.new");
        TestSandbox::writeFile(written, "[Theme]\nname=tolvin-dark\n");
        // plasmarc appears under its name by a rename, not by writes into an open file, so the
        // change must be noticed through the name.
        QVERIFY(QFile::rename(written, config + QStringLiteral("/plasmarc")));
        // Up to 15 s is allowed for the change to be seen, and it must raise exactly one further
        // signal.
        QTRY_COMPARE_WITH_TIMEOUT(panel.scheme(), Scheme::Dark, 15000);
        QCOMPARE(changed.count(), 2);
    }
};

TOLVIN_TEST_MAIN(TestTrayIconImage)
#include "tst_TrayIconImage.moc"
