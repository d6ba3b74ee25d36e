/*
 * Checks FaviconPage without any network. parse takes raw page bytes and the page address, and
 * returns the icon addresses and the first manifest address. manifestIconUrls reads icon addresses
 * out of manifest JSON. Each row's expected strings are compared in order, so the order of the
 * results is part of what is checked.
 */
#include "TestSandbox.h"

#include "Services/FaviconPage.h"

class TestFaviconPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void findsIconLinks_data() {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<QStringList>("icons");
        QTest::addColumn<QString>("manifest");
        const QString site = "http://site.test";
        QTest::newRow("relative to the document")
            << QByteArray("<link rel=icon href=icon.png><link rel=apple-touch-icon href='/touch.png'>")
            << QStringList{site + "/dir/icon.png", site + "/touch.png"} << QString();
        // Only the first base with an href counts, and it also applies to links before it: i.ico
        // becomes /sub/i.ico, and /other/ is ignored.
        QTest::newRow("base element, even after the link")
            << QByteArray(
                   "<head><link rel='shortcut icon' href='i.ico'><base href='/sub/'><base href='/other/'>")
            << QStringList{site + "/sub/i.ico"} << QString();
        QTest::newRow("base without href is skipped")
            << QByteArray("<base target=_top><base href='https://cdn.test/x/'><link rel=icon href=a.png>")
            << QStringList{"https://cdn.test/x/a.png"} << QString();
        // A link counts when its rel holds icon or an apple-touch-icon token, in any case and with
        // blanks around it; mask-icon, stylesheet and preload add nothing.
        QTest::newRow("rel tokens in any case, other rels ignored")
            << QByteArray(
                   "<link rel='stylesheet' href=s.css><link rel='ICON' href=a.png>"
                   "<link rel='mask-icon' href=m.svg><link rel=' apple-touch-icon-precomposed ' href=b.png>"
                   "<link rel=preload href=c.png>")
            << QStringList{site + "/dir/a.png", site + "/dir/b.png"} << QString();
        // Only http and https results remain: data, javascript and file links are dropped. The
        // protocol-relative link takes the page's scheme. /i.png and the absolute site address
        // resolve to one URL, which is listed once.
        QTest::newRow("only web addresses, without repeats")
            << QByteArray(
                   "<link rel=icon href='data:image/png;base64,AAAA'><link rel=icon href='javascript:x()'>"
                   "<link rel=icon href='file:///etc/passwd'><link rel=icon href='//cdn.test/i.png'>"
                   "<link rel=icon href='/i.png'><link rel=icon href='http://site.test/i.png'>")
            << QStringList{"http://cdn.test/i.png", site + "/i.png"} << QString();
        // href is entity-decoded and trimmed before resolving, and an empty href yields no
        // address.
        QTest::newRow("entities and blanks in href")
            << QByteArray("<link rel=icon href='  a.png?x=1&amp;y=2 '><link rel=icon href=''>")
            << QStringList{site + "/dir/a.png?x=1&y=2"} << QString();
        // A link in the body still counts; one inside svg does not.
        QTest::newRow("links in the body and in svg")
            << QByteArray("<body><p><link rel=icon href=/body.png><svg><link rel=icon href=/svg.png></svg>")
            << QStringList{site + "/body.png"} << QString();
        QTest::newRow("manifest, first one")
            << QByteArray("<base href='/app/'><link rel=manifest href=site.webmanifest>"
                          "<link rel=manifest href=/other.json>")
            << QStringList() << site + "/app/site.webmanifest";
        // The explicit length keeps the NUL byte and what follows it. Only a.png is expected,
        // because the second link text sits inside the first tag and the last tag never closes.
        QTest::newRow("broken markup")
            << QByteArray("<ht<ml><<head><link rel=icon href=a.png <link rel=icon href=\"b.png\x00\xff\xfe\">"
                          "</div></span><link rel=icon href=c.png",
                          104)
            << QStringList{site + "/dir/a.png"} << QString();
        // 5000 svg openers with one closer, then 2000 divs: the parse must cope with the depth and
        // still report the link that follows.
        QTest::newRow("deep nesting")
            << QByteArray("<svg>").repeated(5000) + "</svg>" + QByteArray("<div>").repeated(2000) +
                   "<link rel=icon href=/deep.png>"
            << QStringList{site + "/deep.png"} << QString();
        // Bytes that are not markup give neither icons nor a manifest.
        QTest::newRow("not HTML") << QByteArray("\x89PNG\r\n\x1a\n\x00\x00", 10) << QStringList()
                                  << QString();
    }

    void findsIconLinks() {
        QFETCH(QByteArray, html);
        QFETCH(QStringList, icons);
        QFETCH(QString, manifest);
        const FaviconPage page = FaviconPage::parse(html, QUrl("http://site.test/dir/page.html"));
        QStringList found;
        for (const QUrl &url : page.iconUrls) {
            found.append(url.toString());
        }
        QCOMPARE(found, icons);
        QCOMPARE(page.manifestUrl.toString(), manifest);
    }

    void readsManifestIcons_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("icons");
        // Icons resolve against the manifest's own address, so i/192.png lands under /app/.
        QTest::newRow("relative to the manifest")
            << QByteArray(R"({"icons":[{"src":"i/192.png","sizes":"192x192"},{"src":"/512.png"}]})")
            << QStringList{"http://site.test/app/i/192.png", "http://site.test/512.png"};
        // Entries with no src, a non-string src, an item that is not an object, or a data address
        // are skipped without stopping the read, so ok.png still comes through.
        QTest::newRow("entries without a usable src")
            << QByteArray(R"({"icons":[{"sizes":"1x1"},{"src":7},"x",{"src":"data:,x"},{"src":"ok.png"}]})")
            << QStringList{"http://site.test/app/ok.png"};
        // A root that is not an object, icons that is not an array, or text that is not JSON each
        // give an empty list.
        QTest::newRow("icons not an array") << QByteArray(R"({"icons":{"src":"a.png"}})") << QStringList();
        QTest::newRow("not an object") << QByteArray(R"([{"src":"a.png"}])") << QStringList();
        QTest::newRow("not JSON") << QByteArray("<html>") << QStringList();
    }

    void readsManifestIcons() {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, icons);
        QStringList found;
        for (const QUrl &url :
             FaviconPage::manifestIconUrls(json, QUrl("http://site.test/app/manifest.json"))) {
            found.append(url.toString());
        }
        QCOMPARE(found, icons);
    }
};

TOLVIN_TEST_MAIN(TestFaviconPage)
#include "tst_FaviconPage.moc"
