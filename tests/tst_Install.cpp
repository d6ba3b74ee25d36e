#include "TestSandbox.h"

#include "Views/Helpers/TrayIconImage.h"

#include <QDir>
#include <QDirIterator>
#include <QImageReader>
#include <QProcess>

// What `cmake --install` puts under a prefix: the desktop entry's icon is in the hicolor theme at each size
// the build draws, and shows the image of the window Tolvin opens without a tray.
class TestInstall : public QObject {
    Q_OBJECT

private:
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

    void iconShowsTheWindowsImage_data() {
        QTest::addColumn<int>("side");
        for (const QString &size : QStringLiteral(TOLVIN_APP_ICON_SIZES).split(QLatin1Char(' ')))
            QTest::newRow(qPrintable(size)) << size.toInt();
    }

    void iconShowsTheWindowsImage() {
        QFETCH(int, side);
        QImageReader reader(iconsFolder() + QStringLiteral("/%1x%1/apps/%2.png").arg(side).arg(m_iconName));
        const QImage icon = reader.read();
        QVERIFY2(!icon.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(icon.size(), QSize(side, side));
        const QImage window = TrayIconImage::pixmap(side, TrayIconImage::Scheme::Unknown)
                                  .toImage()
                                  .convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(icon.convertToFormat(QImage::Format_ARGB32), window);
    }
};

TOLVIN_TEST_MAIN(TestInstall)
#include "tst_Install.moc"
