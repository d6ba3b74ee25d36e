/*
 * Checks the store's JSON text in both directions. `StoreFileText` must write the environments
 * file, the folders file and the export bundle byte for byte as the fixtures hold them, for
 * awkward records and for empty ones. The quick readers in `StoreFileReader` must either refuse a
 * text or read it exactly as the general reader here does, which is built on `QJsonDocument` and
 * each record's `fromJson`. Finally, an `EnvironmentStore` that imports the bundle fixture must
 * save and export those same bytes, and a second store must reload them. `init` gives each test a
 * fresh HOME and clears the "runningPIDs" default, so a store reads and writes only inside the
 * sandbox.
 */
#include "TestSandbox.h"

#include "Platform/UserDefaults.h"
#include "Services/EnvironmentStore.h"
#include "Services/StoreFileReader.h"
#include "Services/StoreFileText.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Reads a file by name from the store-text fixtures folder.
QByteArray fixture(const QString &name) {
    return TestSandbox::readFile(QStringLiteral(TOLVIN_FIXTURES_DIR "/store-text/") + name);
}

// Records whose text is awkward: every escape, control characters, slashes, non-ASCII text (a character
// outside the BMP, a lone surrogate, line and paragraph separators), empty strings, optional members
// absent and present, large and negative ports, and a folder without members.
struct AwkwardRecords {
    // All six environments, including ones that name a folder and one whose folder id matches no
    // folder.
    QList<DevEnvironment> environments;
    // Two folders: one with a name full of slashes, quotes, a backslash and non-ASCII text, and
    // one with a null name and no members.
    QList<EnvironmentFolder> folders;
    // The top-level order as (kind, id) pairs that mix folders and environments.
    QList<TopLevelItem> order;
};

AwkwardRecords awkwardRecords() {
    const QUuid work("{0e3b5c2a-1111-4222-8333-444455556666}");
    const QUuid empty("{aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee}");
    // The NUL has to be added as a `QChar`, because a string literal converted to `QString` would
    // end at it; the literal then covers the other C0 controls and DEL.
    const QString controls = QString(QChar(0)) + "\x01\x07\b\t\n\x0b\f\r\x1b\x1f\x7f";
    // A high and a low surrogate, each left unpaired by the 'a' between them.
    const QString loneSurrogates = QString(QChar(0xd800)) + "a" + QChar(0xdfff);
    AwkwardRecords records;
    records.folders = {{work, QStringLiteral("Work / \"clients\" \\ é")}, {empty, QString()}};
    // Their ports are 3000, none, 0, 2^53 + 1 (beyond what a double holds exactly), -1 and the
    // largest `qint64`. Their folder ids are none, the work folder twice, none twice, and an id
    // that no folder has.
    const QList<DevEnvironment> environments{
        {QUuid("{00000000-0000-4000-8000-000000000001}"), "web \"app\"",
         "cd a/b && npm run dev -- --host=http://x/", "/srv/web", IDEType::VSCode, 3000, std::nullopt},
        {QUuid("{00000000-0000-4000-8000-000000000002}"), QString(), QString(), QString(), IDEType::None,
         std::nullopt, work},
        {QUuid("{00000000-0000-4000-8000-000000000003}"), controls, "echo '\\\\' \\\" </script>",
         "C:\\dir\\sub/", IDEType::Cursor, 0, work},
        {QUuid("{00000000-0000-4000-8000-000000000004}"),
         QString::fromUtf8(
             "Caf\xc3\xa9 \xe2\x98\x95 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x9a\x80 \xe2\x80\xa8|\xe2\x80\xa9"),
         loneSurrogates, QString::fromUtf8("/home/\xc3\xbc/\xf0\x9f\x93\x81"), IDEType::Zed,
         Q_INT64_C(9007199254740993), std::nullopt},
        {QUuid("{00000000-0000-4000-8000-000000000005}"), "tab\there", "a\u00a0b\u00ffc", "~",
         IDEType::Windsurf, -1, std::nullopt},
        {QUuid("{00000000-0000-4000-8000-000000000006}"), "x", "y", "z", IDEType::Xcode,
         Q_INT64_C(9223372036854775807), QUuid("{ffffffff-ffff-4fff-bfff-ffffffffffff}")},
    };
    records.environments = environments;
    // Lists both folders, but only environments 0, 4 and 3, in that order, so the order is neither
    // complete nor in record order.
    records.order = {{TopLevelItem::Kind::Folder, work},
                     {TopLevelItem::Kind::Env, environments.at(0).id},
                     {TopLevelItem::Kind::Folder, empty},
                     {TopLevelItem::Kind::Env, environments.at(4).id},
                     {TopLevelItem::Kind::Env, environments.at(3).id}};
    return records;
}

// The records the general reader gives for an environments file, or nothing when it fails.
std::optional<QList<DevEnvironment>> readGenerally(const QByteArray &text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // A text that does not parse, or whose top level is not an array, is refused as a whole.
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return std::nullopt;
    }
    QList<DevEnvironment> records;
    for (const QJsonValue &value : document.array()) {
        std::optional<DevEnvironment> record = DevEnvironment::fromJson(value);
        // One record that `fromJson` rejects makes the whole file fail, rather than being skipped.
        if (!record) {
            return std::nullopt;
        }
        records.append(*record);
    }
    return records;
}

// The folders and order entries the general reader gives for a folders file, or nothing when it fails.
std::optional<StoreFileReader::Folders> readFoldersGenerally(const QByteArray &text) {
    // Parse errors are not checked separately: a text that fails to parse yields an empty object,
    // which the array checks below then refuse. Members other than the two arrays are ignored.
    const QJsonObject file = QJsonDocument::fromJson(text).object();
    if (!file.value("folders").isArray() || !file.value("topLevelOrder").isArray()) {
        return std::nullopt;
    }
    StoreFileReader::Folders read;
    for (const QJsonValue &value : file.value("folders").toArray()) {
        const std::optional<EnvironmentFolder> folder = EnvironmentFolder::fromJson(value);
        if (!folder) {
            return std::nullopt;
        }
        read.folders.append(*folder);
    }
    for (const QJsonValue &value : file.value("topLevelOrder").toArray()) {
        const std::optional<TopLevelItem> entry = TopLevelItem::fromJson(value);
        if (!entry) {
            return std::nullopt;
        }
        read.topLevelOrder.append(*entry);
    }
    return read;
}

} // namespace

// The data files and the export bundle are written straight from the records. Their bytes must stay those
// that the JSON tree writer gave before (its output for these records is in fixtures/store-text), or every
// user's files would change at the next save.
class TestStoreFileText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function; the store locates its files through `QDir::homePath()`,
    // which follows HOME here, so every test starts from an empty folder.
    void init() {
        qputenv("HOME", QFile::encodeName(TestSandbox::makeFolder("home")));
        UserDefaults::remove("runningPIDs");
    }

    void writesTheFilesByteForByte_data() {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QByteArray>("expected");
        const AwkwardRecords records = awkwardRecords();
        // The three fixture rows use the awkward records; the last three rows fix the exact bytes
        // for empty input, including their two-space indent, " : " separator and no trailing
        // newline.
        QTest::newRow("environments")
            << StoreFileText::environments(records.environments) << fixture("environments.json");
        QTest::newRow("folders") << StoreFileText::folders(records.folders, records.order)
                                 << fixture("folders.json");
        QTest::newRow("export bundle")
            << StoreFileText::exportBundle(records.environments, records.folders, records.order)
            << fixture("bundle.json");
        QTest::newRow("no environments") << StoreFileText::environments({}) << QByteArray("[]");
        QTest::newRow("no folders") << StoreFileText::folders({}, {})
                                    << QByteArray("{\n  \"folders\" : [],\n  \"topLevelOrder\" : []\n}");
        QTest::newRow("empty export bundle")
            << StoreFileText::exportBundle({}, {}, {})
            << QByteArray("{\n  \"environments\" : [],\n  \"folders\" : [],\n  \"topLevelOrder\" : [],\n"
                          "  \"version\" : 1\n}");
    }

    void writesTheFilesByteForByte() {
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, expected);
        // A fixture that reads as empty would otherwise pass against an empty output.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(written, expected);
    }

    // The quick reader of the environments file takes what the store writes, and whatever it takes it
    // reads as the general reader does; everything else it leaves to that reader.
    void quickReaderAgreesWithTheGeneralOne_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("taken");
        // The id is written without braces, which is the form in which the rows below spell UUIDs.
        const QByteArray id = "\"id\":\"0e3b5c2a-1111-4222-8333-444455556666\"";
        // The working directory escapes its slash as "\/", so every row built from `rest` also
        // checks that escape.
        const QByteArray rest =
            "\"name\":\"a\",\"command\":\"c\",\"workingDirectory\":\"\\/srv\",\"ide\":\"zed\"";
        // Wraps the id and the given members in a one-record array.
        const auto array = [&](const QByteArray &members) { return "[{" + id + "," + members + "}]"; };
        QList<DevEnvironment> written = awkwardRecords().environments;
        for (DevEnvironment &environment : written) {
            // Ports above 65535 are clamped, leaving no port of more than 15 digits, so the quick
            // reader must take this written file. For example, 9223372036854775807 becomes 65535,
            // while -1 and 0 stay as they are.
            if (environment.port && *environment.port > 65535) {
                environment.port = 65535;
            }
        }
        QTest::newRow("written file") << StoreFileText::environments(written) << true;
        // Ports of more than 15 digits are left to the general reader.
        QTest::newRow("written file with long ports") << fixture("environments.json") << false;
        // Whitespace around and inside the array is allowed.
        QTest::newRow("empty array") << QByteArray(" [ ]\n") << true;
        // The id comes last, so the quick reader must not depend on the order of members.
        QTest::newRow("members in any order, compact") << "[{" + rest + "," + id + "}]" << true;
        QTest::newRow("null port and folder") << array(rest + ",\"port\":null,\"folderId\":null") << true;
        QTest::newRow("negative port") << array(rest + ",\"port\":-8080") << true;
        QTest::newRow("surrogate pair escape")
            << array("\"name\":\"\\ud83d\\ude80\\u00e9\\u0000\",\"command\":\"c\",\"workingDirectory\":\"w\","
                     "\"ide\":\"none\"")
            << true;
        QTest::newRow("UTF-8 text") << array("\"name\":\"caf\xc3\xa9 \xf0\x9f\x9a\x80\\n\",\"command\":\"c\","
                                             "\"workingDirectory\":\"w\",\"ide\":\"none\"")
                                    << true;
        // Rows marked false are only checked for refusal; they are never compared with the general
        // reader.
        QTest::newRow("lone surrogate escape")
            << array("\"name\":\"\\ud800x\",\"command\":\"c\",\"workingDirectory\":\"w\",\"ide\":\"none\"")
            << false;
        // A two-byte UTF-8 lead byte directly followed by a backslash is not valid UTF-8.
        QTest::newRow("invalid UTF-8")
            << array("\"name\":\"\xc3\\/\",\"command\":\"c\",\"workingDirectory\":\"w\","
                     "\"ide\":\"none\"")
            << false;
        QTest::newRow("unknown member") << array(rest + ",\"status\":\"running\"") << false;
        QTest::newRow("member twice") << array(rest + ",\"name\":\"b\"") << false;
        QTest::newRow("fractional port") << array(rest + ",\"port\":3000.0") << false;
        QTest::newRow("port with exponent") << array(rest + ",\"port\":3e3") << false;
        // Sixteen digits are refused even without a fraction or exponent; this value is 2^53 + 1.
        QTest::newRow("port of 16 digits") << array(rest + ",\"port\":9007199254740993") << false;
        QTest::newRow("port as text") << array(rest + ",\"port\":\"80\"") << false;
        QTest::newRow("null name")
            << "[{" + id + ",\"name\":null,\"command\":\"c\",\"workingDirectory\":\"w\",\"ide\":\"zed\"}]"
            << false;
        QTest::newRow("missing ide") << "[{" + id +
                                            ",\"name\":\"a\",\"command\":\"c\",\"workingDirectory\":\"w\"}]"
                                     << false;
        QTest::newRow("unknown ide") << array(QByteArray(rest).replace("zed", "emacs")) << false;
        QTest::newRow("folder not a UUID") << array(rest + ",\"folderId\":\"abc\"") << false;
        // A raw tab inside a string is a control character that JSON requires to be escaped.
        QTest::newRow("control character") << array(QByteArray(rest).replace("\"a\"", "\"a\tb\"")) << false;
        QTest::newRow("trailing comma") << "[{" + id + "," + rest + "},]" << false;
        QTest::newRow("garbage after") << array(rest) + "x" << false;
        QTest::newRow("object") << QByteArray("{}") << false;
        // Cutting the last three bytes removes the closing quote, brace and bracket, leaving an
        // unterminated string.
        QTest::newRow("truncated") << array(rest).chopped(3) << false;
    }

    void quickReaderAgreesWithTheGeneralOne() {
        QFETCH(QByteArray, text);
        QFETCH(bool, taken);
        const std::optional<QList<DevEnvironment>> quick = StoreFileReader::environments(text);
        QCOMPARE(quick.has_value(), taken);
        if (quick) {
            // When the quick reader takes a text, its records must equal what the general reader
            // gives for the same text.
            QCOMPARE(*quick, readGenerally(text));
        }
    }

    void quickFoldersReaderAgreesWithTheGeneralOne_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("taken");
        // An order entry naming an environment, used twice in the compact row; duplicates must be
        // read as they stand.
        const QByteArray entry = "{\"id\":\"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee\",\"kind\":\"env\"}";
        QTest::newRow("written file") << fixture("folders.json") << true;
        // The two members in the reverse of the order the store writes them.
        QTest::newRow("empty") << QByteArray("{\"topLevelOrder\":[],\"folders\":[]}") << true;
        QTest::newRow("compact") << "{\"folders\":[],\"topLevelOrder\":[" + entry + "," + entry + "]}"
                                 << true;
        // The general reader ignores extra members, but the quick reader must refuse them.
        QTest::newRow("another member")
            << QByteArray("{\"folders\":[],\"topLevelOrder\":[],\"version\":1}") << false;
        QTest::newRow("no order") << QByteArray("{\"folders\":[]}") << false;
        QTest::newRow("unknown kind")
            << "{\"folders\":[],\"topLevelOrder\":[" + QByteArray(entry).replace("env", "group") + "]}"
            << false;
        // A folder with no name member is refused, although the awkward records write a folder
        // whose name is null.
        QTest::newRow("folder without name")
            << QByteArray(
                   "{\"folders\":[{\"id\":\"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee\"}],\"topLevelOrder\":[]}")
            << false;
    }

    void quickFoldersReaderAgreesWithTheGeneralOne() {
        QFETCH(QByteArray, text);
        QFETCH(bool, taken);
        const std::optional<StoreFileReader::Folders> quick = StoreFileReader::folders(text);
        QCOMPARE(quick.has_value(), taken);
        if (quick) {
            const std::optional<StoreFileReader::Folders> general = readFoldersGenerally(text);
            // Whatever the quick reader takes, the general reader must also read successfully; the
            // two results are then compared field by field.
            QVERIFY(general);
            QCOMPARE(quick->folders, general->folders);
            QCOMPARE(quick->topLevelOrder, general->topLevelOrder);
        }
    }

    // The store's own saves and export give those bytes, after the bundle went through an import.
    void storeSavesAndExportsTheSameBytes() {
        EnvironmentStore store;
        // Importing the bundle saves both data files under the sandbox HOME, and those files are
        // compared before any export.
        QVERIFY(store.importJSON(fixture("bundle.json")));
        const QString folder = QDir::homePath() + "/.tolvin/";
        QCOMPARE(TestSandbox::readFile(folder + "environments.json"), fixture("environments.json"));
        QCOMPARE(TestSandbox::readFile(folder + "folders.json"), fixture("folders.json"));
        QCOMPARE(store.exportJSON(), fixture("bundle.json"));
        // Built after the saves, this store loads from the same folder, so its records and its
        // export show that the saved bytes read back unchanged.
        const EnvironmentStore reloaded;
        QCOMPARE(reloaded.environments(), store.environments());
        QCOMPARE(reloaded.exportJSON(), fixture("bundle.json"));
    }
};

TOLVIN_TEST_MAIN(TestStoreFileText)
#include "tst_StoreFileText.moc"
