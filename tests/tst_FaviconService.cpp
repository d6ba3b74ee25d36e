/*
 * Exercises FaviconService on sandbox folders and a local HTTP server that each test recreates.
 * The tests cover loading icons and the _source_urls.json address index at construction, how keys
 * are normalized and mapped to file names, removal, and fetchAndSet from start through scaling,
 * storage, the success counter and error reporting. Fetches finish asynchronously, so tests wait
 * on isFetching or lastSuccessID. They call waitForPendingWrites before reading files the service
 * may still be writing. Signal spies pin down how often each change is reported.
 */
#include "TestSandbox.h"

#include "IconFixtures.h"
#include "LocalHttpServer.h"
#include "Platform/PlatformPaths.h"
#include "Services/FaviconService.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <memory>

using Answer = LocalHttpServer::Answer;

class TestFaviconService : public QObject {
    Q_OBJECT

private:
    // Created in init and dropped in cleanup, so answers, held pages and recorded request paths
    // never carry over between tests.
    std::unique_ptr<LocalHttpServer> m_server;

    // A service over a fresh folder, with short time-outs for the fixture server.
    static std::unique_ptr<FaviconService> makeService(const QString &folder) {
        return std::make_unique<FaviconService>(folder, IconFixtures::quickFinderSettings());
    }

    // A service that waits long for a held answer: the fetch that is meant to end last must not time out.
    static std::unique_ptr<FaviconService> makePatientService(const QString &folder) {
        FaviconFinder::Settings settings;
        settings.connectTimeoutMs = 60000;
        settings.requestTimeoutMs = 60000;
        settings.downloadTimeoutMs = 60000;
        return std::make_unique<FaviconService>(folder, settings);
    }

    // Serves a page at the path whose one icon link names iconPath; a held page waits for release().
    void servePage(const QString &path, const QString &iconPath, bool held = false) {
        // The href is pasted in unescaped between single quotes, so iconPath must not contain a
        // quote; the unclosed head is accepted by the page parser.
        m_server->setAnswer(
            path,
            Answer{.body = "<html><head><link rel=icon href='" + iconPath.toUtf8() + "'>", .held = held});
    }

    static void waitUntilIdle(const FaviconService &service) {
        // On time-out QVERIFY returns from this helper only, so the calling test keeps running its
        // own checks after the failure is recorded.
        QVERIFY(QTest::qWaitFor([&] { return !service.isFetching(); }, 15000));
    }

    static QJsonObject readIndex(const QString &folder) {
        // Text that is not a JSON object gives an empty QJsonObject, which the removal tests
        // compare against.
        return QJsonDocument::fromJson(TestSandbox::readFile(folder + "/_source_urls.json")).object();
    }

private Q_SLOTS:
    void init() { m_server = std::make_unique<LocalHttpServer>(); }
    void cleanup() { m_server.reset(); }

    // Keys are lower-cased and each space or slash becomes an underscore, while tab, dot, hyphen
    // and backslash are kept, so "../../x" becomes ".._.._x".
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
        // The check against root confirms that the application support folder resolves inside the
        // sandbox before the shared service creates its folder there.
        const QString expected = PlatformPaths::applicationSupportDirectory() + "/com.tolvin.app/favicons";
        QVERIFY(expected.startsWith(TestSandbox::root() + '/'));
        QCOMPARE(FaviconService::defaultStorageDirectory(), expected);
        FaviconService &service = FaviconService::shared();
        // shared() hands back the same instance on each call; that instance starts with no fetch,
        // no error and a success counter of zero.
        QCOMPARE(&FaviconService::shared(), &service);
        QVERIFY(QFileInfo(expected).isDir());
        QCOMPARE(service.isFetching(), false);
        QVERIFY(!service.fetchError().has_value());
        QCOMPARE(service.lastSuccessID(), qint64(0));
    }

    void createsMissingFolder() {
        // Several missing parent folders are created too; an empty folder gives no icons and no
        // addresses.
        const QString folder = TestSandbox::makeFolder("create") + "/a/b/favicons";
        FaviconService service(folder);
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(service.icons().isEmpty());
        QVERIFY(service.sourceURLs().isEmpty());
    }

    void loadsIconsAndIndexAtCreation() {
        const QString folder = TestSandbox::makeFolder("load");
        // A folder key is folder_ plus the lower-case UUID without braces; hasIconForFolder must
        // rebuild it from a QUuid written in upper case with braces.
        const QString folderKey = "folder_0e3b5c2a-1111-4222-8333-444455556666";
        TestSandbox::writeFile(folder + "/env_my_app.png", IconFixtures::image(32, 16));
        TestSandbox::writeFile(folder + '/' + folderKey + ".png", IconFixtures::image(8, 8));
        TestSandbox::writeFile(folder + "/upper.PNG", IconFixtures::image(8, 8));
        TestSandbox::writeFile(folder + "/broken.png", "not an image");
        TestSandbox::writeFile(folder + "/notes.txt", IconFixtures::image(8, 8));
        TestSandbox::writeFile(folder + "/.hidden.png", IconFixtures::image(4, 4));
        QDir().mkpath(folder + "/dir.png");
        // Escaped slashes decode to plain ones, and the entry other is loaded even though no icon
        // file matches it.
        TestSandbox::writeFile(folder + "/_source_urls.json",
                               "{\"env_my_app\":\"https:\\/\\/example.org\",\"other\":\"http://x\"}");

        // Only three keys load: an upper-case .PNG extension, an undecodable file, a .txt file and
        // a folder named dir.png are passed over, while a leading dot stays in the key.
        FaviconService service(folder);
        QCOMPARE(QSet<QString>(service.icons().keyBegin(), service.icons().keyEnd()),
                 QSet<QString>({"env_my_app", folderKey, ".hidden"}));
        QCOMPARE(service.icons().value("env_my_app").size(), QSize(32, 16));
        QCOMPARE(service.sourceURLs().value("env_my_app"), "https://example.org");
        QCOMPARE(service.sourceURLs().size(), 2);
        // hasIconForEnv prefixes env_ and normalizes, so "My App" and "my/app" both find
        // env_my_app, while "other" looks up env_other and finds nothing.
        QVERIFY(service.hasIconForEnv("My App"));
        QVERIFY(service.hasIconForEnv("my/app"));
        QVERIFY(!service.hasIconForEnv("other"));
        QVERIFY(service.hasIconForFolder(QUuid("{0E3B5C2A-1111-4222-8333-444455556666}")));
        QVERIFY(!service.hasIconForFolder(QUuid::createUuid()));
    }

    void undecodableIndexLeavesAddressesEmpty_data() {
        QTest::addColumn<QByteArray>("index");
        // An index that is not an object of string values is dropped whole: in the last row the
        // valid entry a is lost as well.
        QTest::newRow("not JSON") << QByteArray("{");
        QTest::newRow("array") << QByteArray("[\"a\"]");
        QTest::newRow("non-string value") << QByteArray("{\"a\":\"http://a\",\"b\":1}");
    }

    void undecodableIndexLeavesAddressesEmpty() {
        QFETCH(QByteArray, index);
        const QString folder = TestSandbox::makeFolder("index");
        TestSandbox::writeFile(folder + "/_source_urls.json", index);
        TestSandbox::writeFile(folder + "/a.png", IconFixtures::image(4, 4));
        FaviconService service(folder);
        QVERIFY(service.sourceURLs().isEmpty());
        QVERIFY(service.icons().contains("a"));

        // Removing an absent key still writes the index from memory, replacing the undecodable
        // file with an empty object.
        service.removeIcon("nothing");
        QCOMPARE(readIndex(folder), QJsonObject());
    }

    void removesIconAddressAndFile() {
        const QString folder = TestSandbox::makeFolder("remove");
        TestSandbox::writeFile(folder + "/env_my_app.png", IconFixtures::image(4, 4));
        TestSandbox::writeFile(folder + "/keep.png", IconFixtures::image(4, 4));
        TestSandbox::writeFile(folder + "/_source_urls.json",
                               "{\"env_my_app\":\"https://example.org\",\"keep\":\"https://keep.org\"}");
        FaviconService service(folder);
        QSignalSpy iconsChanged(&service, &FaviconService::iconsChanged);

        // The raw key is normalized first, so "ENV_My App" removes env_my_app: its image, file and
        // index entry go, keep is untouched, and iconsChanged fires once.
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
        // The index file is deleted behind the service, so removing an unknown key must recreate
        // it from the addresses in memory, without emitting iconsChanged.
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
        // File names escape NUL, line feed and % as %XX, so "50%" maps to 50%25.png and cannot be
        // confused with an escape; normalization has already turned slashes into underscores, and
        // ".." just gains .png.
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
        // These files sit at the names a key would reach if a NUL ended the name or ".." climbed a
        // folder; all must still exist after the removal.
        const QStringList victims = {root + "/victim.png", root + "/victim", folder + "/victim",
                                     folder + "/victim.png"};
        for (const QString &victim : victims) {
            TestSandbox::writeFile(victim, IconFixtures::image(2, 2));
        }
        // Only the escaped file is written; loading must map it back to normalizedKey(rawKey), and
        // its 6x6 size tells it apart from the 2x2 files around it.
        TestSandbox::writeFile(folder + '/' + fileName, IconFixtures::image(6, 6));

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

    void storesScaledIcon_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QSize>("stored");
        // The longer side is capped at 128 and the aspect ratio is kept: 256x64 becomes 128x32 and
        // the 200x100 SVG becomes 128x64. 16x16 stays as it is, and from the ICO the largest
        // frame, 48x48, is taken whatever its place in the file.
        QTest::newRow("wide PNG halved") << IconFixtures::image(256, 64) << QSize(128, 32);
        QTest::newRow("tall PNG") << IconFixtures::image(64, 256) << QSize(32, 128);
        QTest::newRow("small PNG kept") << IconFixtures::image(16, 16) << QSize(16, 16);
        QTest::newRow("JPEG") << IconFixtures::image(300, 300, Qt::red, "JPEG") << QSize(128, 128);
        QTest::newRow("ICO largest frame")
            << IconFixtures::ico({QSize(16, 16), QSize(48, 48), QSize(32, 32)}) << QSize(48, 48);
        QTest::newRow("SVG") << IconFixtures::svg(200, 100) << QSize(128, 64);
    }

    void storesScaledIcon() {
        QFETCH(QByteArray, file);
        QFETCH(QSize, stored);
        servePage("/", "/icon");
        // The declared content type names no real format, so the image must be recognized from its
        // bytes.
        m_server->setAnswer("/icon", Answer{.body = file, .contentType = "image/x"});
        const QString folder = TestSandbox::makeFolder("fetch");
        const QString address = m_server->url("/").toString();
        {
            // The service lives only in this block: the files are read after it is destroyed, and
            // a second service then loads them from disk.
            const auto service = makeService(folder);
            QSignalSpy fetching(service.get(), &FaviconService::isFetchingChanged);
            QSignalSpy iconsChanged(service.get(), &FaviconService::iconsChanged);
            QSignalSpy successes(service.get(), &FaviconService::lastSuccessIDChanged);
            QSignalSpy errors(service.get(), &FaviconService::fetchErrorChanged);

            service->fetchAndSet(address, "env_My App");
            // fetchAndSet returns with the fetch still under way; its end flips isFetching back,
            // giving exactly two isFetchingChanged, one iconsChanged and one success.
            QVERIFY(service->isFetching());
            waitUntilIdle(*service);
            QVERIFY2(!service->fetchError(), qPrintable(service->fetchError().value_or(QString())));
            QCOMPARE(service->icons().value("env_my_app").size(), stored);
            QVERIFY(service->hasIconForEnv("my app"));
            QCOMPARE(service->lastSuccessID(), qint64(1));
            QCOMPARE(fetching.count(), 2);
            QCOMPARE(iconsChanged.count(), 1);
            QCOMPARE(successes.count(), 1);
            QCOMPARE(errors.count(), 0);
            // The address is stored exactly as passed, and the first success sets the counter to
            // one.
            QCOMPARE(service->sourceURLs().value("env_my_app"), address);
        }
        // Whatever the source format, JPEG, ICO and SVG included, the stored file is PNG at the
        // scaled size, and the index is written as compact JSON.
        const QByteArray png = TestSandbox::readFile(folder + "/env_my_app.png");
        QVERIFY(png.startsWith("\x89PNG"));
        QCOMPARE(QImage::fromData(png).size(), stored);
        QCOMPARE(TestSandbox::readFile(folder + "/_source_urls.json"),
                 QJsonDocument(QJsonObject{{"env_my_app", address}}).toJson(QJsonDocument::Compact));

        // After a restart the icon and its address come back from disk.
        const auto restarted = makeService(folder);
        QCOMPARE(restarted->icons().value("env_my_app").size(), stored);
        QCOMPARE(restarted->sourceURLs().value("env_my_app"), address);
    }

    void reportsFailuresAndKeepsOldIcon_data() {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QByteArray>("icon");
        QTest::addColumn<QString>("error");
        const QByteArray link = "<link rel=icon href=/icon>";
        // An empty page column sets no answer, so the server returns 404. "stall" never answers
        // and runs into the short time-outs. 3<<20 adds 3 MiB of padding, and a 50000x50000 image
        // is refused, both with the same message as a failed request.
        QTest::newRow("404 everywhere") << QByteArray() << QByteArray() << "Could not fetch icon";
        QTest::newRow("page times out") << QByteArray("stall") << QByteArray() << "Could not fetch icon";
        QTest::newRow("oversized file")
            << link << IconFixtures::image(16, 16) + QByteArray(3 << 20, 'x') << "Could not fetch icon";
        QTest::newRow("oversized image")
            << link << IconFixtures::pngWithBrokenData(50000, 50000) << "Could not fetch icon";
        // Markup served as the icon gives "No icon found"; image data that cannot be decoded gives
        // "Failed to process icon".
        QTest::newRow("not an image") << link << QByteArray("<html>sorry</html>") << "No icon found";
        QTest::newRow("broken image data")
            << link << IconFixtures::pngWithBrokenData(64, 64) << "Failed to process icon";
    }

    void reportsFailuresAndKeepsOldIcon() {
        QFETCH(QByteArray, page);
        QFETCH(QByteArray, icon);
        QFETCH(QString, error);
        if (page == "stall") {
            m_server->setAnswer("/", Answer{.stall = true});
        } else if (!page.isEmpty()) {
            m_server->setAnswer("/", Answer{.body = page});
        }
        if (!icon.isEmpty()) {
            m_server->setAnswer("/icon", Answer{.body = icon});
        }
        const QString folder = TestSandbox::makeFolder("failure");
        const QByteArray oldIcon = IconFixtures::image(8, 8);
        const QByteArray oldIndex = "{\"site\":\"https://old.example\"}";
        TestSandbox::writeFile(folder + "/site.png", oldIcon);
        TestSandbox::writeFile(folder + "/_source_urls.json", oldIndex);
        const auto service = makeService(folder);
        // The earlier error is cleared as soon as the fetch starts, before the fetch ends with its
        // own message.
        service->setFetchError(QString("from before"));

        service->fetchAndSet(m_server->url("/").toString(), "Site");
        QVERIFY(!service->fetchError());
        waitUntilIdle(*service);
        QCOMPARE(service->fetchError(), std::optional<QString>(error));
        // On failure nothing is replaced: counter, icon, address and both files stay as they were,
        // and the files are checked after waitForPendingWrites so a late write would show.
        QCOMPARE(service->lastSuccessID(), qint64(0));
        QCOMPARE(service->icons().value("site").size(), QSize(8, 8));
        QCOMPARE(service->sourceURLs().value("site"), "https://old.example");
        service->waitForPendingWrites();
        QCOMPARE(TestSandbox::readFile(folder + "/site.png"), oldIcon);
        QCOMPARE(TestSandbox::readFile(folder + "/_source_urls.json"), oldIndex);
    }

    void invalidAddressFetchesNothing_data() {
        QTest::addColumn<QString>("address");
        // Both addresses fail at once with "Invalid URL": no fetch starts, isFetching never
        // changes and the counter stays at zero.
        QTest::newRow("blank inside") << "exa mple.org";
        QTest::newRow("bad port") << "http://127.0.0.1:99999999/";
    }

    void invalidAddressFetchesNothing() {
        QFETCH(QString, address);
        const auto service = makeService(TestSandbox::makeFolder("invalid"));
        QSignalSpy fetching(service.get(), &FaviconService::isFetchingChanged);
        service->fetchAndSet(address, "key");
        QCOMPARE(service->fetchError(), std::optional<QString>("Invalid URL"));
        QCOMPARE(fetching.count(), 0);
        QCOMPARE(service->lastSuccessID(), qint64(0));
    }

    // The address is trimmed and gets "https://" in front; the same text for a key whose icon is held
    // is answered from the cache without any request, "http://" in front is another address.
    void answersFromCacheForSameAddress() {
        const QString hostAndPath = m_server->url("/").authority() + "/";
        const QString folder = TestSandbox::makeFolder("cache");
        TestSandbox::writeFile(folder + "/k.png", IconFixtures::image(8, 8));
        // unheld.png is not an image, so no icon loads for unheld even though its address is in
        // the index.
        TestSandbox::writeFile(folder + "/unheld.png", "broken");
        TestSandbox::writeFile(
            folder + "/_source_urls.json",
            QJsonDocument(QJsonObject{{"k", "https://" + hostAndPath}, {"unheld", "http://" + hostAndPath}})
                .toJson());
        servePage("/", "/icon");
        m_server->setAnswer("/icon", Answer{.body = IconFixtures::image(20, 10)});
        const auto service = makeService(folder);
        service->setFetchError(QString("shown"));
        QSignalSpy fetching(service.get(), &FaviconService::isFetchingChanged);

        service->fetchAndSet(" \n " + hostAndPath + "\t\n", "K");
        QCOMPARE(service->lastSuccessID(), qint64(1));
        QCOMPARE(fetching.count(), 0);
        QCOMPARE(service->fetchError(), std::optional<QString>("shown"));
        QVERIFY(m_server->requestedPaths().isEmpty());

        // No icon held for the key: the address alone does not answer. The server sees this fetch's
        // requests alone, after any the answer from the cache would have made.
        service->fetchAndSet("http://" + hostAndPath, "unheld");
        QVERIFY(service->isFetching());
        QVERIFY(!service->fetchError());
        waitUntilIdle(*service);
        // The counter continues from the cache answer, so this first real fetch makes it two.
        QCOMPARE(service->lastSuccessID(), qint64(2));
        QCOMPARE(m_server->requestedPaths(), (QStringList{"/", "/icon"}));

        const QString plain = "http://" + hostAndPath;
        service->fetchAndSet(plain, "k");
        QVERIFY(service->isFetching());
        waitUntilIdle(*service);
        QCOMPARE(service->lastSuccessID(), qint64(3));
        QCOMPARE(service->icons().value("k").size(), QSize(20, 10));
        QCOMPARE(service->sourceURLs().value("k"), plain);
    }

    void overlappingFetchesForDifferentKeys() {
        servePage("/fast/", "/fast.png");
        servePage("/slow/", "/slow.png", true);
        m_server->setAnswer("/fast.png", Answer{.body = IconFixtures::image(16, 16)});
        m_server->setAnswer("/slow.png", Answer{.body = IconFixtures::image(32, 32)});
        const auto service = makePatientService(TestSandbox::makeFolder("overlap"));
        QSignalSpy fetching(service.get(), &FaviconService::isFetchingChanged);

        // Keys one and two run at the same time. isFetching goes false when the later-started
        // fetch ends, while the held one is still running, and the held one's end causes no
        // further change, so two changes are counted in all.
        service->fetchAndSet(m_server->url("/slow/").toString(), "two");
        service->fetchAndSet(m_server->url("/fast/").toString(), "one");
        waitUntilIdle(*service);
        QVERIFY(service->icons().contains("one"));
        QVERIFY(!service->icons().contains("two"));
        m_server->release("/slow/");
        QVERIFY(QTest::qWaitFor([&] { return service->icons().contains("two"); }, 20000));
        QCOMPARE(service->lastSuccessID(), qint64(2));
        QCOMPARE(fetching.count(), 2);
        QVERIFY(!service->isFetching());
    }

    void fetchEndingLastDecidesKey() {
        servePage("/fast/", "/fast.png");
        servePage("/slow/", "/slow.png", true);
        m_server->setAnswer("/fast.png", Answer{.body = IconFixtures::image(16, 16)});
        m_server->setAnswer("/slow.png", Answer{.body = IconFixtures::image(32, 32)});
        const QString folder = TestSandbox::makeFolder("last-wins");
        const auto service = makePatientService(folder);

        // Both fetches target one key. The later call ends first and stores 16x16; then the
        // released earlier call ends and overwrites icon, address and file with 32x32, and each
        // success is counted.
        service->fetchAndSet(m_server->url("/slow/").toString(), "key");
        service->fetchAndSet(m_server->url("/fast/").toString(), "key");
        QVERIFY(QTest::qWaitFor([&] { return service->lastSuccessID() == 1; }, 20000));
        QCOMPARE(service->icons().value("key").size(), QSize(16, 16));
        m_server->release("/slow/");
        QVERIFY(QTest::qWaitFor([&] { return service->lastSuccessID() == 2; }, 20000));
        QCOMPARE(service->icons().value("key").size(), QSize(32, 32));
        QCOMPARE(service->sourceURLs().value("key"), m_server->url("/slow/").toString());
        service->waitForPendingWrites();
        QCOMPARE(QImage::fromData(TestSandbox::readFile(folder + "/key.png")).size(), QSize(32, 32));
    }

    // The fetch's files may still be on their way to disk when the icon is removed: they must not come back.
    void removingRightAfterFetchLeavesNoFile() {
        servePage("/", "/icon.png");
        m_server->setAnswer("/icon.png", Answer{.body = IconFixtures::image(16, 16)});
        const QString folder = TestSandbox::makeFolder("remove-after-fetch");
        const auto service = makeService(folder);
        service->fetchAndSet(m_server->url("/").toString(), "key");
        // Waiting on the counter instead of isFetching lets removal start the moment success is
        // reported, while the fetch's writes may still be queued.
        QVERIFY(QTest::qWaitFor([&] { return service->lastSuccessID() == 1; }, 10000));
        service->removeIcon("key");
        QVERIFY(!QFile::exists(folder + "/key.png"));
        QCOMPARE(readIndex(folder), QJsonObject());
        // Checked again once pending writes have drained: a queued icon or index write must not
        // bring the entry back.
        service->waitForPendingWrites();
        QVERIFY(!QFile::exists(folder + "/key.png"));
        QCOMPARE(readIndex(folder), QJsonObject());
    }
};

TOLVIN_TEST_MAIN(TestFaviconService)
#include "tst_FaviconService.moc"
