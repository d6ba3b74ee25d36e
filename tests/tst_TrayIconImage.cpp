#include "GlyphContrast.h"
#include "TestSandbox.h"

#include "Platform/DesktopColorScheme.h"
#include "Views/Helpers/Symbol.h"
#include "Views/Helpers/TrayIconImage.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QStyle>
#include <QtTest>

using Scheme = DesktopColorScheme::Scheme;

namespace {
const QColor darkPanel(0x35, 0x35, 0x35);
const QColor lightPanel(0xd6, 0xd6, 0xd6);
constexpr int readsAt = 100;
} // namespace

class TestTrayIconImage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void glyphReadsOnItsPanel_data() {
        QTest::addColumn<Scheme>("scheme");
        QTest::addColumn<QColor>("panel");
        QTest::addColumn<int>("side");
        for (const int side : {16, 22, 32, 64}) {
            const QByteArray size = QByteArray::number(side);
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
        const QImage glyph =
            TrayIconImage::pixmap(22, scheme).toImage().convertToFormat(QImage::Format_ARGB32);
        int opaque = 0;
        for (int y = 0; y < glyph.height(); ++y) {
            for (int x = 0; x < glyph.width(); ++x) {
                const QRgb pixel = glyph.pixel(x, y);
                if (qAlpha(pixel) < 255)
                    continue;
                ++opaque;
                QCOMPARE(GlyphContrast::luma(QColor(pixel)) > 128, light);
            }
        }
        QVERIFY(opaque > 20);
    }

    // The platform theme's palette, where it gives one, tells the scheme; the style's own palette does not.
    void schemeOfThePalette_data() {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<Scheme>("scheme");
        QTest::newRow("the style's own")
            << QApplication::style()->standardPalette().color(QPalette::Window) << Scheme::Unknown;
        QTest::newRow("dark") << QColor(0x20, 0x20, 0x24) << Scheme::Dark;
        QTest::newRow("light") << QColor(0xfa, 0xfa, 0xfa) << Scheme::Light;
    }

    void schemeOfThePalette() {
        QFETCH(QColor, window);
        QFETCH(Scheme, scheme);
        QCOMPARE(TrayIconImage::schemeOfPalette(), Scheme::Unknown);
        const QPalette before = QApplication::palette();
        QPalette palette = before;
        palette.setColor(QPalette::Window, window);
        QApplication::setPalette(palette);
        const Scheme found = TrayIconImage::schemeOfPalette();
        QApplication::setPalette(before);
        QCOMPARE(found, scheme);
    }

    void portalValues_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<Scheme>("scheme");
        const auto wrapped = [](const QVariant &inner) { return QVariant::fromValue(QDBusVariant(inner)); };
        QTest::newRow("no preference") << QVariant(0u) << Scheme::Unknown;
        QTest::newRow("prefers dark") << QVariant(1u) << Scheme::Dark;
        QTest::newRow("prefers light") << QVariant(2u) << Scheme::Light;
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
};

TOLVIN_TEST_MAIN(TestTrayIconImage)
#include "tst_TrayIconImage.moc"
