#include "AppFixture.h"
#include "TestSandbox.h"

#include "App/Popover.h"

#include <QDir>
#include <QDirIterator>
#include <QImageReader>
#include <QProcess>

#include <algorithm>
#include <memory>

// What `cmake --install` puts under a prefix: the desktop entry's icon is in the hicolor theme at each size
// the build draws, and shows the image of the window Tolvin opens without a tray.
class TestInstall : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> m_app;
    QString m_share;
    QString m_iconName;

    QString iconsFolder() const { return m_share + QStringLiteral("/icons/hicolor"); }

private Q_SLOTS:
    // Installs once, and reads which icon the installed entry names.
    void initTestCase() {
        const QString prefix = TestSandbox::makeFolder(QStringLiteral("prefix"));
        QProcess install;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DESTDIR"));
        install.setProcessEnvironment(environment);
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(TOLVIN_CMAKE),
                      {QStringLiteral("--install"), QStringLiteral(TOLVIN_BUILD_DIR),
                       QStringLiteral("--prefix"), prefix});
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
                 install.readAll().constData());
        m_share = prefix + QStringLiteral("/share");

        QFile entry(m_share + QStringLiteral("/applications/com.tolvin.app.desktop"));
        QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
        for (const QByteArray &line : entry.readAll().split('\n')) {
            if (line.startsWith("Icon="))
                m_iconName = QString::fromUtf8(line.mid(5).trimmed());
        }
        // A name the icon theme looks up, not a path.
        QVERIFY(!m_iconName.isEmpty());
        QVERIFY(!m_iconName.contains(QLatin1Char('/')));
        // The application as it opens its window without a tray.
        m_app = std::make_unique<AppFixture>();
        m_app->start();
    }

    // The theme holds the icon at the build's sizes and nowhere else.
    void iconIsInTheThemeAtEachSize() {
        QStringList found;
        QDirIterator files(iconsFolder(), {m_iconName + QStringLiteral(".*")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext())
            found << QDir(iconsFolder()).relativeFilePath(files.next());
        found.sort();
        QStringList expected;
        for (const QString &size : QStringLiteral(TOLVIN_APP_ICON_SIZES).split(QLatin1Char(' ')))
            expected << QStringLiteral("%1x%1/apps/%2.png").arg(size, m_iconName);
        expected.sort();
        QCOMPARE(found, expected);
    }

    void programsAreInstalledWithoutDebugInformation_data() {
        QTest::addColumn<QString>("program");
        QTest::newRow("tolvin") << QStringLiteral("tolvin");
        QTest::newRow("tolvin-launcher") << QStringLiteral("tolvin-launcher");
    }

    // The build keeps its debug information (a debugger reads it there); what is installed carries none.
    void programsAreInstalledWithoutDebugInformation() {
        QFETCH(QString, program);
        const QByteArray installed = TestSandbox::readFile(m_share + QStringLiteral("/../bin/") + program);
        QVERIFY(installed.startsWith("\x7f"
                                     "ELF"));
        QVERIFY(!installed.contains(".debug_info"));
        QVERIFY(!installed.contains(".symtab"));
    }

    void iconShowsTheWindowsImage_data() {
        QTest::addColumn<int>("side");
        for (const QString &size : QStringLiteral(TOLVIN_APP_ICON_SIZES).split(QLatin1Char(' ')))
            QTest::newRow(qPrintable(size)) << size.toInt();
    }

    // The picture the desktop shows for the entry is the window's icon: the same pixels at the sizes the
    // window carries, and the same picture, drawn finer, at the larger ones.
    void iconShowsTheWindowsImage() {
        QFETCH(int, side);
        QImageReader reader(iconsFolder() + QStringLiteral("/%1x%1/apps/%2.png").arg(side).arg(m_iconName));
        const QImage icon = reader.read().convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(!icon.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(icon.size(), QSize(side, side));
        const QIcon window = m_app->popover()->windowIcon();
        const QList<QSize> sizes = window.availableSizes();
        QVERIFY(!sizes.isEmpty());
        if (sizes.contains(QSize(side, side))) {
            QCOMPARE(icon, window.pixmap(side).toImage().convertToFormat(QImage::Format_ARGB32));
            return;
        }
        const QSize largest = *std::max_element(sizes.cbegin(), sizes.cend(),
                                                [](QSize a, QSize b) { return a.width() < b.width(); });
        QVERIFY(side > largest.width());
        const QImage shrunk = icon.scaled(largest, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage reference = window.pixmap(largest).toImage().convertToFormat(QImage::Format_ARGB32);
        qint64 difference = 0;
        for (int y = 0; y < largest.height(); ++y) {
            for (int x = 0; x < largest.width(); ++x) {
                const QRgb a = shrunk.pixel(x, y);
                const QRgb b = reference.pixel(x, y);
                difference += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) +
                              qAbs(qBlue(a) - qBlue(b)) + qAbs(qAlpha(a) - qAlpha(b));
            }
        }
        const double mean = double(difference) / (4.0 * largest.width() * largest.height());
        QVERIFY2(mean < 8, qPrintable(QString::number(mean)));
    }
};

TOLVIN_TEST_MAIN(TestInstall)
#include "tst_Install.moc"
