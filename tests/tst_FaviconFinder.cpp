/*
 * Tests FaviconFinder against a LocalHttpServer that is rebuilt for every test: the order in which
 * it looks for candidate icons, how it downloads them and picks one, and the single deadline over
 * a series of downloads. The finder's calls are asynchronous. The candidates and download helpers
 * start one, then spin the event loop until its callback sets a flag. paths turns the resulting
 * URLs into short strings, so rows can list the expected addresses and compare them with the
 * server's log of requested paths.
 */
#include "TestSandbox.h"

#include "IconFixtures.h"
#include "LocalHttpServer.h"
#include "Services/FaviconFinder.h"
#include "TimerSteps.h"

#include <QElapsedTimer>

#include <memory>

using Answer = LocalHttpServer::Answer;
// Registering Answer as a metatype lets it be a QTest data column, which the deadline test uses
// through addColumn<Answer> and QFETCH.
Q_DECLARE_METATYPE(Answer)

// Page answers besides HTTP statuses.
constexpr int stall = 0;
// Neither 0 nor 1 is an HTTP status, so these two values can share the "page" column with real
// statuses such as 200 and 404 without being confused with them.
constexpr int trickle = 1;

class TestFaviconFinder : public QObject {
    Q_OBJECT

private:
    // The deadline is both the finder's downloadTimeoutMs and the base for the two checks around
    // it: 1800 ms before and 2200 ms after.
    static constexpr int deadlineMs = 2000;

    // Rebuilt in init, so the answers and the request log of one row never reach the next.
    std::unique_ptr<LocalHttpServer> m_server;

    // Returns whatever optional the finder hands to its callback; the rows expect it to be empty
    // exactly when no candidate is expected.
    std::optional<QList<QUrl>> candidates(const FaviconFinder::Settings &settings) {
        FaviconFinder finder(m_server->url("/"), settings);
        bool finished = false;
        std::optional<QList<QUrl>> result;
        finder.fetchCandidates([&](std::optional<QList<QUrl>> found) {
            result = found;
            finished = true;
        });
        // qWaitFor processes events while it waits, which is what lets the finder's replies
        // arrive. qFatal stops the whole run rather than failing one row, because the callback
        // captures locals by reference that would not outlive a plain return.
        if (!QTest::qWaitFor([&] { return finished; }, 10000)) {
            qFatal("finding candidates did not end");
        }
        return result;
    }

    // Same pattern as candidates, with twice the wait, because some rows include candidates that
    // stall.
    QList<FaviconFinder::Icon> download(const QStringList &paths, const FaviconFinder::Settings &settings) {
        QList<QUrl> urls;
        for (const QString &path : paths) {
            urls.append(m_server->url(path));
        }
        FaviconFinder finder(m_server->url("/"), settings);
        bool finished = false;
        QList<FaviconFinder::Icon> result;
        finder.download(urls, [&](QList<FaviconFinder::Icon> icons) {
            result = icons;
            finished = true;
        });
        if (!QTest::qWaitFor([&] { return finished; }, 20000)) {
            qFatal("downloading did not end");
        }
        return result;
    }

    // The paths of addresses on the fixture server; other addresses in full.
    QStringList paths(const QList<QUrl> &urls) const {
        QStringList result;
        for (const QUrl &url : urls) {
            // Comparing the authority (host and port) keeps the fixture server's URLs as bare
            // paths, so a row can say "/a.png". Any other address, such as a redirect target
            // elsewhere, stays in full and will not match a bare path.
            result.append(url.authority() == m_server->url().authority() ? url.path() : url.toString());
        }
        return result;
    }

private Q_SLOTS:
    // A fresh server per row starts with no answers and an empty request log.
    void init() { m_server = std::make_unique<LocalHttpServer>(); }
    void cleanup() { m_server.reset(); }

    // Which source yields the candidates: the page's links, else /favicon.ico, else the manifest.
    void findsCandidatesInOrder_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<QByteArray>("faviconIco");
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("requested");
        const QByteArray links = "<link rel=icon href=a.png><link rel=apple-touch-icon href=/b.png>";
        const QByteArray manifestLink = "<link rel=manifest href=/m/app.webmanifest>";
        const QByteArray manifest = R"({"icons":[{"src":"192.png"},{"src":"/512.png"}]})";
        const QByteArray ico = IconFixtures::ico({QSize(16, 16)});
        // a.png resolves against "/" to /a.png. Only "/" is requested, because the page's links
        // stop the search before /favicon.ico or the manifest.
        QTest::newRow("links win") << 200 << links + manifestLink << ico << manifest
                                   << QStringList{"/a.png", "/b.png"} << QStringList{"/"};
        // A base element changes what relative links resolve against: i.png under /sub/ becomes
        // /sub/i.png.
        QTest::newRow("base element") << 200 << QByteArray("<base href=/sub/><link rel=icon href=i.png>")
                                      << ico << QByteArray() << QStringList{"/sub/i.png"} << QStringList{"/"};
        QTest::newRow("favicon.ico next") << 200 << manifestLink << ico << manifest
                                          << QStringList{"/favicon.ico"} << QStringList{"/", "/favicon.ico"};
        // Manifest icon sources resolve against the manifest's own address: 192.png under /m/
        // becomes /m/192.png, while /512.png stays as it is.
        QTest::newRow("manifest last")
            << 200 << manifestLink << QByteArray() << manifest << QStringList{"/m/192.png", "/512.png"}
            << QStringList{"/", "/favicon.ico", "/m/app.webmanifest"};
        QTest::newRow("page missing") << 404 << QByteArray() << ico << QByteArray()
                                      << QStringList{"/favicon.ico"} << QStringList{"/", "/favicon.ico"};
        QTest::newRow("page times out") << stall << QByteArray() << ico << QByteArray()
                                        << QStringList{"/favicon.ico"} << QStringList{"/", "/favicon.ico"};
        QTest::newRow("page never ends") << trickle << QByteArray() << ico << QByteArray()
                                         << QStringList{"/favicon.ico"} << QStringList{"/", "/favicon.ico"};
        // A /favicon.ico that answers with HTML is not taken as an icon, so the search goes on to
        // the manifest.
        QTest::newRow("favicon.ico that is a page")
            << 200 << manifestLink << QByteArray("<html>not here</html>") << manifest
            << QStringList{"/m/192.png", "/512.png"}
            << QStringList{"/", "/favicon.ico", "/m/app.webmanifest"};
        // A manifest with no icons leaves no candidates, so the result is empty after all three
        // sources have been asked.
        QTest::newRow("manifest without icons")
            << 200 << manifestLink << QByteArray() << QByteArray(R"({"name":"x"})") << QStringList()
            << QStringList{"/", "/favicon.ico", "/m/app.webmanifest"};
        QTest::newRow("nothing anywhere") << 404 << QByteArray() << QByteArray() << QByteArray()
                                          << QStringList() << QStringList{"/", "/favicon.ico"};
        // About 3 MiB of padding follows the links. Candidates are still found in the start of the
        // page, and no other source is requested.
        QTest::newRow("oversized page keeps its start")
            << 200 << links + QByteArray(3 * 1024 * 1024, 'x') << QByteArray() << QByteArray()
            << QStringList{"/a.png", "/b.png"} << QStringList{"/"};
        QByteArray many;
        for (int i = 0; i < 40; ++i) {
            many += "<link rel=icon href=/" + QByteArray::number(i) + ".png>";
        }
        QStringList first16;
        for (int i = 0; i < 16; ++i) {
            first16.append('/' + QString::number(i) + ".png");
        }
        // Forty links on the page; only the first sixteen, in page order, come back.
        QTest::newRow("at most 16 candidates")
            << 200 << many << QByteArray() << QByteArray() << first16 << QStringList{"/"};
    }

    void findsCandidatesInOrder() {
        QFETCH(int, page);
        QFETCH(QByteArray, html);
        QFETCH(QByteArray, faviconIco);
        QFETCH(QByteArray, manifest);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, requested);
        // The stall and trickle rows give "/" a body that never arrives or arrives slowly, 50 ms
        // at a time.
        m_server->setAnswer("/", Answer{.status = page,
                                        .body = html,
                                        .stall = page == stall,
                                        .trickleMs = page == trickle ? 50 : 0});
        if (!faviconIco.isEmpty()) {
            m_server->setAnswer("/favicon.ico", Answer{.body = faviconIco});
        }
        if (!manifest.isEmpty()) {
            m_server->setAnswer("/m/app.webmanifest",
                                Answer{.body = manifest, .contentType = "application/json"});
        }
        // Short time-outs only where a time-out is the point: the others give a large page all the time a
        // busy machine needs.
        const bool timesOut = page == stall || page == trickle;
        const std::optional<QList<QUrl>> found =
            candidates(timesOut ? IconFixtures::quickFinderSettings() : FaviconFinder::Settings());
        QCOMPARE(found.has_value(), !expected.isEmpty());
        QCOMPARE(paths(found.value_or(QList<QUrl>())), expected);
        // The order of requests matters: a later source must be asked only after the earlier ones
        // yield nothing.
        QCOMPARE(m_server->requestedPaths(), requested);
    }

    // A relative link resolves against the page the redirect ends on, giving /deep/icon.png rather
    // than /icon.png.
    void relativeLinksFollowRedirectedPage() {
        m_server->setAnswer("/", Answer{.status = 302, .location = "/deep/index.html"});
        m_server->setAnswer("/deep/index.html", Answer{.body = "<link rel=icon href=icon.png>"});
        QCOMPARE(paths(candidates(FaviconFinder::Settings()).value_or(QList<QUrl>())),
                 QStringList{"/deep/icon.png"});
    }

    void downloadsAndChoosesLargest_data() {
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<int>("downloaded");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QSize>("size");
        // The pick goes by area: 256×64 = 16384 beats 64×64 = 4096 and 16×16 = 256.
        QTest::newRow("largest area")
            << QStringList{"/16.png", "/256x64.png", "/photo.jpg"} << 3 << "/256x64.png" << QSize(256, 64);
        // Both images are 32×32, so the later candidate wins; the pixel check below tells the two
        // apart by colour.
        QTest::newRow("later one on a tie")
            << QStringList{"/red32.png", "/blue32.png"} << 2 << "/blue32.png" << QSize(32, 32);
        // Of the ICO frames 16, 48 and 32, the 48×48 one is chosen, and the check below expects
        // the stored bytes to decode at that size.
        QTest::newRow("largest ICO frame") << QStringList{"/multi.ico"} << 1 << "/multi.ico" << QSize(48, 48);
        // The 200×100 SVG is scaled so its longer side is 128, keeping its 2:1 shape: 128×64.
        QTest::newRow("SVG rendered at 128")
            << QStringList{"/wide.svg"} << 1 << "/wide.svg" << QSize(128, 64);
        QTest::newRow("JPEG") << QStringList{"/photo.jpg"} << 1 << "/photo.jpg" << QSize(64, 64);
        QTest::newRow("WebP") << QStringList{"/icon.webp"} << 1 << "/icon.webp" << QSize(40, 20);
        QTest::newRow("GIF") << QStringList{"/dot.gif"} << 1 << "/dot.gif" << QSize(1, 1);
        // /missing.png has no answer and /slow.png stalls; only /16.png is downloaded.
        QTest::newRow("failures skipped")
            << QStringList{"/missing.png", "/16.png", "/slow.png"} << 1 << "/16.png" << QSize(16, 16);
        // 16×16 image data padded with 3 << 20 zero bytes; the row expects this oversized file to
        // be left out.
        QTest::newRow("oversized file skipped")
            << QStringList{"/huge.png", "/16.png"} << 1 << "/16.png" << QSize(16, 16);
        QTest::newRow("oversized image refused") << QStringList{"/bomb.png"} << 0 << QString() << QSize();
        // A body that is not an image still counts as downloaded, but it has no image size.
        QTest::newRow("not an image") << QStringList{"/text.txt"} << 1 << "/text.txt" << QSize();
        // An image is preferred over a non-image even when the non-image comes later, so the tie
        // rule does not apply here.
        QTest::newRow("image beats not an image")
            << QStringList{"/16.png", "/text.txt"} << 2 << "/16.png" << QSize(16, 16);
        QTest::newRow("compressed transfer")
            << QStringList{"/deflated.png"} << 1 << "/deflated.png" << QSize(16, 16);
        // 16 << 20 zero bytes compress to very little but expand past what the finder keeps, so
        // nothing is downloaded.
        QTest::newRow("compression bomb") << QStringList{"/deflate-bomb.png"} << 0 << QString() << QSize();
        QTest::newRow("redirect followed") << QStringList{"/moved"} << 1 << "/moved" << QSize(256, 64);
        QTest::newRow("redirect loop") << QStringList{"/loop"} << 0 << QString() << QSize();
        // A redirect to a file: URL is not followed.
        QTest::newRow("redirect to a file") << QStringList{"/to-file"} << 0 << QString() << QSize();
        QTest::newRow("nothing") << QStringList() << 0 << QString() << QSize();
    }

    void downloadsAndChoosesLargest() {
        QFETCH(QStringList, candidates);
        QFETCH(int, downloaded);
        QFETCH(QString, chosen);
        QFETCH(QSize, size);
        m_server->setAnswer("/16.png", Answer{.body = IconFixtures::image(16, 16)});
        m_server->setAnswer("/256x64.png", Answer{.body = IconFixtures::image(256, 64)});
        m_server->setAnswer("/red32.png", Answer{.body = IconFixtures::image(32, 32, Qt::red)});
        m_server->setAnswer("/blue32.png", Answer{.body = IconFixtures::image(32, 32, Qt::blue)});
        m_server->setAnswer("/multi.ico",
                            Answer{.body = IconFixtures::ico({QSize(16, 16), QSize(48, 48), QSize(32, 32)})});
        m_server->setAnswer("/wide.svg", Answer{.body = IconFixtures::svg(200, 100)});
        m_server->setAnswer("/photo.jpg", Answer{.body = IconFixtures::image(64, 64, Qt::red, "JPEG")});
        m_server->setAnswer("/icon.webp", Answer{.body = IconFixtures::image(40, 20, Qt::red, "WEBP")});
        // The explicit length of 35 is needed because the literal contains zero bytes, which would
        // otherwise end the QByteArray early.
        m_server->setAnswer("/dot.gif",
                            Answer{.body = QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00"
                                                      "\xff\xff\xff,\x00\x00\x00\x00\x01\x00\x01\x00"
                                                      "\x00\x02\x02D\x01\x00;",
                                                      35)});
        m_server->setAnswer("/slow.png", Answer{.stall = true});
        m_server->setAnswer("/huge.png",
                            Answer{.body = IconFixtures::image(16, 16) + QByteArray(3 << 20, '\0')});
        m_server->setAnswer("/bomb.png", Answer{.body = IconFixtures::pngWithBrokenData(30000, 30000)});
        m_server->setAnswer("/text.txt", Answer{.body = "just text", .contentType = "text/plain"});
        // qCompress puts a 4-byte length before its zlib stream. Dropping those four bytes leaves
        // the zlib-wrapped data that the HTTP "deflate" encoding carries.
        const auto deflate = [](const QByteArray &bytes) { return qCompress(bytes).mid(4); };
        m_server->setAnswer("/deflated.png",
                            Answer{.body = deflate(IconFixtures::image(16, 16)), .encoding = "deflate"});
        m_server->setAnswer("/deflate-bomb.png",
                            Answer{.body = deflate(IconFixtures::image(16, 16) + QByteArray(16 << 20, '\0')),
                                   .encoding = "deflate"});
        m_server->setAnswer("/moved", Answer{.status = 301, .location = "/256x64.png"});
        m_server->setAnswer("/loop", Answer{.status = 302, .location = "/loop"});
        m_server->setAnswer("/to-file", Answer{.status = 302, .location = "file:///etc/hostname"});

        const QList<FaviconFinder::Icon> icons = download(candidates, FaviconFinder::Settings());
        QCOMPARE(icons.size(), downloaded);
        const std::optional<FaviconFinder::Icon> largest = FaviconFinder::largest(icons);
        QCOMPARE(largest.has_value(), !chosen.isEmpty());
        if (largest) {
            QCOMPARE(largest->url.path(), chosen);
            QCOMPARE(largest->hasImage(), size.isValid());
            QCOMPARE(largest->imageSize, size);
        }
        // The two 32×32 candidates can only be told apart by colour.
        if (chosen == "/blue32.png") {
            QCOMPARE(QImage::fromData(largest->imageBytes).pixelColor(0, 0), QColor(Qt::blue));
        }
        if (chosen == "/multi.ico" || chosen == "/wide.svg") {
            QCOMPARE(QImage::fromData(largest->imageBytes).size(), size);
        }
    }

    // The downloads together get the deadline: one that has not answered by then is given up at the
    // deadline, not before, and the rest with it; one that answers before it is kept. The steps run on
    // timers ordered with the finder's, so no reading of the clock decides.
    void downloadsOneAfterAnotherWithinDeadline_data() {
        QTest::addColumn<Answer>("second");
        QTest::addColumn<bool>("givenUpAtTheDeadline");
        QTest::addColumn<QStringList>("downloaded");
        QTest::newRow("never answers: given up at the deadline with the rest")
            << Answer{.stall = true} << true << QStringList{"/16.png"};
        // Each /second.png answers after 200 ms, so the three together take about 600 ms. That is
        // well inside the 2000 ms deadline, so all five downloads are kept, duplicates included
        // and in candidate order.
        QTest::newRow("answers before the deadline: kept")
            << Answer{.body = IconFixtures::image(32, 32), .delayMs = deadlineMs / 10} << false
            << QStringList{"/16.png", "/second.png", "/second.png", "/second.png", "/16.png"};
    }

    void downloadsOneAfterAnotherWithinDeadline() {
        QFETCH(Answer, second);
        QFETCH(bool, givenUpAtTheDeadline);
        QFETCH(QStringList, downloaded);
        m_server->setAnswer("/16.png", Answer{.body = IconFixtures::image(16, 16)});
        m_server->setAnswer("/second.png", second);
        // Only the deadline of the whole series ends a stalled download here: one request alone could
        // wait longer than the fetch is given to end.
        FaviconFinder::Settings settings = IconFixtures::quickFinderSettings();
        // Per-connection and per-request time-outs far beyond the deadline, so that only
        // downloadTimeoutMs can end a stalled download.
        settings.connectTimeoutMs = 120'000;
        settings.requestTimeoutMs = 120'000;
        settings.downloadTimeoutMs = deadlineMs;
        FaviconFinder finder(m_server->url("/"), settings);
        std::optional<QList<FaviconFinder::Icon>> icons;
        QList<QUrl> candidates;
        // The list repeats /second.png three times and ends with /16.png, so the request log shows
        // how far the series got.
        for (const char *path : {"/16.png", "/second.png", "/second.png", "/second.png", "/16.png"})
            candidates.append(m_server->url(QLatin1String(path)));
        finder.download(candidates, [&](QList<FaviconFinder::Icon> found) { icons = found; });
        TimerSteps steps;
        // A tenth either side: the finder's timers may be coarse, off by a twentieth at most.
        std::optional<bool> doneBefore;
        steps.after(deadlineMs * 9 / 10, [&] { doneBefore = icons.has_value(); });
        std::optional<bool> doneAfter;
        steps.after(deadlineMs * 11 / 10, [&] { doneAfter = icons.has_value(); });
        QElapsedTimer clock;
        clock.start();
        qint64 doneAt = -1;
        QVERIFY(steps.run([&] { return icons.has_value(); }, clock, doneAt));
        // Only the stalling row is timed: it must not have finished at 1800 ms but must have
        // finished by 2200 ms.
        if (givenUpAtTheDeadline) {
            QCOMPARE(doneBefore, std::optional(false));
            QCOMPARE(doneAfter, std::optional(true));
        }
        QTRY_VERIFY_WITH_TIMEOUT(icons.has_value(), 20'000);
        QStringList paths;
        for (const FaviconFinder::Icon &icon : *icons)
            paths.append(icon.url.path());
        QCOMPARE(paths, downloaded);
        // A stalled download holds back the others until the deadline ends them all: the last candidate is
        // never asked for. (A time-out that fires a little early can still let the next stalled one start.)
        QVERIFY(!m_server->requestedPaths().isEmpty());
        QCOMPARE(m_server->requestedPaths().first(), QStringLiteral("/16.png"));
        // The number of /16.png requests must equal the number of /16.png icons kept. With a stall
        // that number is 1, since the final /16.png is never requested; without a stall it is 2.
        QCOMPARE(m_server->requestedPaths().count(QStringLiteral("/16.png")),
                 downloaded.count(QStringLiteral("/16.png")));
    }
};

TOLVIN_TEST_MAIN(TestFaviconFinder)
#include "tst_FaviconFinder.moc"
