#include "TestSandbox.h"

#include "Platform/PlatformPaths.h"
#include "Services/FaviconService.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

class TestFaviconService : public QObject {
    Q_OBJECT

private:
    static QByteArray pngBytes(int width, int height, QColor color = Qt::red) {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(color);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    static QJsonObject readIndex(const QString &folder) {
        return QJsonDocument::fromJson(TestSandbox::readFile(folder + "/_source_urls.json")).object();
    }

private Q_SLOTS:
    void normalizesKeys_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("key");
        QTest::newRow("name with space") << "env_My App"
                                         << "env_my_app";
        QTest::newRow("slash and upper case") << "ENV_my/app"
                                              << "env_my_app";
        QTest::newRow("process name") << "My Server"
                                      << "my_server";
        QTest::newRow("other characters kept") << "a\tb.c-d\\e"
                                               << "a\tb.c-d\\e";
        QTest::newRow("dots and slashes") << "../../x"
                                          << ".._.._x";
    }

    void normalizesKeys() {
        QFETCH(QString, raw);
        QFETCH(QString, key);
        QCOMPARE(FaviconService::normalizedKey(raw), key);
    }

    void sharedUsesApplicationSupportFolder() {
        const QString expected = PlatformPaths::applicationSupportDirectory() + "/com.tolvin.app/favicons";
        QVERIFY(expected.startsWith(TestSandbox::root() + '/'));
        QCOMPARE(FaviconService::defaultStorageDirectory(), expected);
        FaviconService &service = FaviconService::shared();
        QCOMPARE(&FaviconService::shared(), &service);
        QVERIFY(QFileInfo(expected).isDir());
        QCOMPARE(service.isFetching(), false);
        QVERIFY(!service.fetchError().has_value());
        QCOMPARE(service.lastSuccessID(), qint64(0));
    }

    void createsMissingFolder() {
        const QString folder = TestSandbox::makeFolder("create") + "/a/b/favicons";
        FaviconService service(folder);
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(service.icons().isEmpty());
        QVERIFY(service.sourceURLs().isEmpty());
    }

    void loadsIconsAndIndexAtCreation() {
        const QString folder = TestSandbox::makeFolder("load");
        const QString folderKey = "folder_0e3b5c2a-1111-4222-8333-444455556666";
        TestSandbox::writeFile(folder + "/env_my_app.png", pngBytes(32, 16));
        TestSandbox::writeFile(folder + '/' + folderKey + ".png", pngBytes(8, 8));
        TestSandbox::writeFile(folder + "/upper.PNG", pngBytes(8, 8));
        TestSandbox::writeFile(folder + "/broken.png", "not an image");
        TestSandbox::writeFile(folder + "/notes.txt", pngBytes(8, 8));
        TestSandbox::writeFile(folder + "/.hidden.png", pngBytes(4, 4));
        QDir().mkpath(folder + "/dir.png");
        TestSandbox::writeFile(folder + "/_source_urls.json",
                               "{\"env_my_app\":\"https:\\/\\/example.org\",\"other\":\"http://x\"}");

        FaviconService service(folder);
        QCOMPARE(QSet<QString>(service.icons().keyBegin(), service.icons().keyEnd()),
                 QSet<QString>({"env_my_app", folderKey, ".hidden"}));
        QCOMPARE(service.icons().value("env_my_app").size(), QSize(32, 16));
        QCOMPARE(service.sourceURLs().value("env_my_app"), "https://example.org");
        QCOMPARE(service.sourceURLs().size(), 2);
        QVERIFY(service.hasIconForEnv("My App"));
        QVERIFY(service.hasIconForEnv("my/app"));
        QVERIFY(!service.hasIconForEnv("other"));
        QVERIFY(service.hasIconForFolder(QUuid("{0E3B5C2A-1111-4222-8333-444455556666}")));
        QVERIFY(!service.hasIconForFolder(QUuid::createUuid()));
    }

    void undecodableIndexLeavesAddressesEmpty_data() {
        QTest::addColumn<QByteArray>("index");
        QTest::newRow("not JSON") << QByteArray("{");
        QTest::newRow("array") << QByteArray("[\"a\"]");
        QTest::newRow("non-string value") << QByteArray("{\"a\":\"http://a\",\"b\":1}");
    }

    void undecodableIndexLeavesAddressesEmpty() {
        QFETCH(QByteArray, index);
        const QString folder = TestSandbox::makeFolder("index");
        TestSandbox::writeFile(folder + "/_source_urls.json", index);
        TestSandbox::writeFile(folder + "/a.png", pngBytes(4, 4));
        FaviconService service(folder);
        QVERIFY(service.sourceURLs().isEmpty());
        QVERIFY(service.icons().contains("a"));

        service.removeIcon("nothing");
        QCOMPARE(readIndex(folder), QJsonObject());
    }

    void removesIconAddressAndFile() {
        const QString folder = TestSandbox::makeFolder("remove");
        TestSandbox::writeFile(folder + "/env_my_app.png", pngBytes(4, 4));
        TestSandbox::writeFile(folder + "/keep.png", pngBytes(4, 4));
        TestSandbox::writeFile(folder + "/_source_urls.json",
                               "{\"env_my_app\":\"https://example.org\",\"keep\":\"https://keep.org\"}");
        FaviconService service(folder);
        QSignalSpy iconsChanged(&service, &FaviconService::iconsChanged);

        service.removeIcon("ENV_My App");
        QCOMPARE(iconsChanged.count(), 1);
        QVERIFY(!service.hasIconForEnv("my app"));
        QVERIFY(!QFile::exists(folder + "/env_my_app.png"));
        QVERIFY(QFile::exists(folder + "/keep.png"));
        QCOMPARE(readIndex(folder), QJsonObject({{"keep", "https://keep.org"}}));
        QCOMPARE(service.sourceURLs().keys(), QStringList{"keep"});
    }

    void removingUnknownKeyRewritesIndex() {
        const QString folder = TestSandbox::makeFolder("remove-unknown");
        TestSandbox::writeFile(folder + "/_source_urls.json", "{\"keep\":\"https://keep.org\"}");
        FaviconService service(folder);
        QFile::remove(folder + "/_source_urls.json");
        QSignalSpy iconsChanged(&service, &FaviconService::iconsChanged);

        service.removeIcon("unknown");
        QCOMPARE(iconsChanged.count(), 0);
        QCOMPARE(readIndex(folder), QJsonObject({{"keep", "https://keep.org"}}));
    }

    // A key may hold NUL, "%", control characters or dots; its file stays inside the icon folder, is
    // read back under the same key, and removing it deletes that file only.
    void unsafeKeysStayInsideFolder_data() {
        QTest::addColumn<QString>("rawKey");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("NUL") << QString("victim") + QChar(0) + "x"
                             << "victim%00x.png";
        QTest::newRow("NUL at end") << QString("victim") + QChar(0) << "victim%00.png";
        QTest::newRow("percent") << "50%"
                                 << "50%25.png";
        QTest::newRow("line feed") << "a\nb"
                                   << "a%0Ab.png";
        QTest::newRow("parent folders") << "../../victim"
                                        << ".._.._victim.png";
        QTest::newRow("dot dot") << ".."
                                 << "...png";
    }

    void unsafeKeysStayInsideFolder() {
        QFETCH(QString, rawKey);
        QFETCH(QString, fileName);
        const QString root = TestSandbox::makeFolder("unsafe");
        const QString folder = root + "/favicons";
        const QStringList victims = {root + "/victim.png", root + "/victim", folder + "/victim",
                                     folder + "/victim.png"};
        for (const QString &victim : victims) {
            TestSandbox::writeFile(victim, pngBytes(2, 2));
        }
        TestSandbox::writeFile(folder + '/' + fileName, pngBytes(6, 6));

        FaviconService service(folder);
        const QString key = FaviconService::normalizedKey(rawKey);
        QCOMPARE(service.icons().value(key).size(), QSize(6, 6));

        service.removeIcon(rawKey);
        QVERIFY(!service.icons().contains(key));
        QVERIFY(!QFile::exists(folder + '/' + fileName));
        for (const QString &victim : victims) {
            QVERIFY2(QFile::exists(victim), qPrintable(victim));
        }
    }
};

TOLVIN_TEST_MAIN(TestFaviconService)
#include "tst_FaviconService.moc"
