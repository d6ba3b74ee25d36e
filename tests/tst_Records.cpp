/*
 * Tests how environment records, folders and top-level order entries read from JSON and write
 * back, together with the PrettyJson writer. Each type's fromJson returns nothing on bad input;
 * for environments it also gives a message that names the key at fault. Writing goes through
 * toJson and then PrettyJson::write, and the exact text is compared: keys sorted, two-space
 * indents, " : " between key and value, slashes escaped, and UUIDs in upper case without braces.
 * Round trips check that the written text reads back equal to the record it came from.
 */
#include "TestSandbox.h"

#include "Models/DevEnvironment.h"
#include "Models/EnvironmentFolder.h"
#include "Models/TopLevelItem.h"
#include "Models/UuidString.h"
#include "Services/PrettyJson.h"

#include <QJsonArray>
#include <QJsonDocument>

// Each slot is data-driven or self-contained, so no state is shared between tests.
class TestRecords : public QObject {
    Q_OBJECT

private:
    // The text is wrapped in brackets so that any JSON value parses as the array's one element;
    // when parsing fails the array is empty and at(0) gives an undefined value.
    static QJsonValue parse(const QByteArray &text) {
        return QJsonDocument::fromJson("[" + text + "]").array().at(0);
    }

private Q_SLOTS:
    void readsEnvironment_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<QString>("error");
        // The base lacks ide, so each row adds or leaves out that key on purpose.
        const QByteArray base =
            "\"id\":\"0E3B5C2A-1111-4222-8333-444455556666\",\"name\":\"api\",\"command\":\"npm run dev\","
            "\"workingDirectory\":\"/srv/api\"";
        QTest::newRow("minimal") << "{" + base + ",\"ide\":\"zed\"}" << true << QString();
        QTest::newRow("port null") << "{" + base + ",\"ide\":\"zed\",\"port\":null}" << true << QString();
        // A whole number written as a double is accepted as a port, but 30.5 below is rejected.
        QTest::newRow("whole double port")
            << "{" + base + ",\"ide\":\"zed\",\"port\":3000.0}" << true << QString();
        // Status, pid and unknown keys in the file are skipped, and the record still reads as
        // stopped without a pid.
        QTest::newRow("status and pid ignored")
            << "{" + base + ",\"ide\":\"zed\",\"status\":\"running\",\"pid\":42,\"extra\":[1]}" << true
            << QString();
        // A lower-case id is accepted, while a braced one below is rejected with the raw value
        // quoted in the message.
        QTest::newRow("lower-case id")
            << QByteArray("{\"id\":\"0e3b5c2a-1111-4222-8333-444455556666\",\"name\":\"a\","
                          "\"command\":\"c\",\"workingDirectory\":\"/\",\"ide\":\"none\"}")
            << true << QString();
        QTest::newRow("missing ide") << "{" + base + "}" << false << "missing value for key \"ide\"";
        QTest::newRow("unknown ide") << "{" + base + ",\"ide\":\"emacs\"}" << false
                                     << "unknown editor for key \"ide\": emacs";
        // A null value counts as missing, just like an absent key.
        QTest::newRow("null name") << QByteArray(
                                          "{\"id\":\"0E3B5C2A-1111-4222-8333-444455556666\",\"name\":null,"
                                          "\"command\":\"c\",\"workingDirectory\":\"/\",\"ide\":\"none\"}")
                                   << false << "missing value for key \"name\"";
        QTest::newRow("port as text") << "{" + base + ",\"ide\":\"zed\",\"port\":\"3000\"}" << false
                                      << "expected an integer for key \"port\"";
        QTest::newRow("fractional port") << "{" + base + ",\"ide\":\"zed\",\"port\":30.5}" << false
                                         << "expected an integer for key \"port\"";
        QTest::newRow("folderId not a UUID") << "{" + base + ",\"ide\":\"zed\",\"folderId\":\"abc\"}" << false
                                             << "invalid UUID string for key \"folderId\": abc";
        QTest::newRow("braced id")
            << QByteArray("{\"id\":\"{0E3B5C2A-1111-4222-8333-444455556666}\",\"name\":\"a\","
                          "\"command\":\"c\",\"workingDirectory\":\"/\",\"ide\":\"none\"}")
            << false << "invalid UUID string for key \"id\": {0E3B5C2A-1111-4222-8333-444455556666}";
        // An array parses as a valid value but is not an object.
        QTest::newRow("not an object") << QByteArray("[]") << false << "expected an environment object";
    }

    void readsEnvironment() {
        QFETCH(QByteArray, json);
        QFETCH(bool, reads);
        QFETCH(QString, error);
        const QJsonValue value = parse(json);
        QVERIFY(!value.isUndefined());
        QString message;
        // On success the message must stay empty, since the expected error for those rows is an
        // empty string.
        const std::optional<DevEnvironment> environment = DevEnvironment::fromJson(value, &message);
        QCOMPARE(environment.has_value(), reads);
        QCOMPARE(message, error);
        if (environment) {
            // Run state never comes from the file, whatever it holds.
            QCOMPARE(environment->status, RunStatus::Stopped);
            QVERIFY(!environment->pid);
        }
    }

    void writesEnvironmentInFileTextForm() {
        // The id is given in lower case with braces, but it must be written in upper case without
        // braces.
        DevEnvironment environment{QUuid("{0e3b5c2a-1111-4222-8333-444455556666}"), "web \"app\"",
                                   "cd a/b && npm run dev", "/srv/web", IDEType::VSCode};
        // With the port and folderId unset, neither key is written, and the keys come out in
        // sorted order.
        QCOMPARE(PrettyJson::write(QJsonArray{environment.toJson()}),
                 QByteArray("[\n"
                            "  {\n"
                            "    \"command\" : \"cd a\\/b && npm run dev\",\n"
                            "    \"id\" : \"0E3B5C2A-1111-4222-8333-444455556666\",\n"
                            "    \"ide\" : \"vscode\",\n"
                            "    \"name\" : \"web \\\"app\\\"\",\n"
                            "    \"workingDirectory\" : \"\\/srv\\/web\"\n"
                            "  }\n"
                            "]"));
        // Once set, folderId is written between command and id, and port between name and
        // workingDirectory, as the checks below show.
        environment.port = 3000;
        environment.folderId = QUuid("{aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee}");
        const QByteArray text = PrettyJson::write(environment.toJson());
        QVERIFY(text.contains("  \"command\" : \"cd a\\/b && npm run dev\",\n"
                              "  \"folderId\" : \"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE\",\n"));
        QVERIFY(
            text.contains("  \"name\" : \"web \\\"app\\\"\",\n  \"port\" : 3000,\n  \"workingDirectory\""));
        // The written text must read back equal, including the port and folderId.
        QCOMPARE(DevEnvironment::fromJson(QJsonDocument::fromJson(text).object()), environment);
    }

    void writerEscapesAndNests() {
        const QJsonObject object{{"b", QJsonArray{}},
                                 {"a", "tab\there\u0001 é"},
                                 {"c", QJsonObject{{"z", true}, {"y", QJsonValue()}}}};
        QCOMPARE(PrettyJson::write(object), QByteArray("{\n"
                                                       "  \"a\" : \"tab\\there\\u0001 \xc3\xa9\",\n"
                                                       "  \"b\" : [],\n"
                                                       "  \"c\" : {\n"
                                                       "    \"y\" : null,\n"
                                                       "    \"z\" : true\n"
                                                       "  }\n"
                                                       "}"));
    }

    void equalityCoversRunState() {
        // Equality also compares status and pid, even though neither is written to or read from
        // JSON.
        const DevEnvironment a{.name = "a"};
        DevEnvironment b = a;
        QCOMPARE(a, b);
        b.status = RunStatus::Running;
        QVERIFY(!(a == b));
        b = a;
        b.pid = 12;
        QVERIFY(!(a == b));
    }

    void readsFolderAndOrderEntry_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("isFolder");
        QTest::addColumn<bool>("reads");
        // A folder needs a name and ignores extra keys; an order entry needs an id and a kind that
        // it knows, so env reads but group does not.
        QTest::newRow("folder")
            << QByteArray("{\"id\":\"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE\",\"name\":\"Work\",\"x\":1}")
            << true << true;
        QTest::newRow("folder without name")
            << QByteArray("{\"id\":\"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE\"}") << true << false;
        QTest::newRow("entry env")
            << QByteArray("{\"kind\":\"env\",\"id\":\"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE\"}") << false
            << true;
        QTest::newRow("entry group")
            << QByteArray("{\"kind\":\"group\",\"id\":\"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE\"}") << false
            << false;
        QTest::newRow("entry without id") << QByteArray("{\"kind\":\"folder\"}") << false << false;
    }

    void readsFolderAndOrderEntry() {
        QFETCH(QByteArray, json);
        QFETCH(bool, isFolder);
        QFETCH(bool, reads);
        const QJsonValue value = parse(json);
        // Each row goes to the reader for its kind and is judged only by whether it reads.
        QCOMPARE(isFolder ? EnvironmentFolder::fromJson(value).has_value()
                          : TopLevelItem::fromJson(value).has_value(),
                 reads);
    }

    // A fresh random id checks that the written id is the upper-case form and that kind and id
    // read back unchanged.
    void orderEntryRoundTripKeepsKindAndUpperCaseId() {
        const TopLevelItem item{TopLevelItem::Kind::Folder, QUuid::createUuid()};
        const QByteArray text = PrettyJson::write(item.toJson());
        QVERIFY(text.contains(UuidString::format(item.id).toLatin1()));
        QCOMPARE(UuidString::format(item.id), UuidString::format(item.id).toUpper());
        QCOMPARE(TopLevelItem::fromJson(QJsonDocument::fromJson(text).object()), item);
    }
};

TOLVIN_TEST_MAIN(TestRecords)
#include "tst_Records.moc"
