/*
 * Tests LsofOutput, which turns lsof's listing of listening TCP sockets into PortInfo records.
 * parse takes the lines from lines(), a map from pid to full command line and optionally a map of
 * kernel process names. It always discards the first line as the header. The remaining rows must
 * have at least nine blank-separated columns and yield records keyed by port, pid and file
 * descriptor, sorted by port with ties in line order. parseAddress splits the NAME column into
 * host and port, and decodeEscapes undoes lsof's \xNN escapes in command names. The checks cover
 * each field, including the process type derived from the decoded name.
 */
#include "TestSandbox.h"

#include "Extensions/Utf8Text.h"
#include "Services/LsofOutput.h"

namespace {

// parse discards the first line whatever it holds, so every table built here starts with this
// line.
const QString header = "COMMAND PID USER FD TYPE DEVICE SIZE/OFF NODE NAME";

} // namespace

class TestLsofOutput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parsesCapturedListing() {
        // Only pid 6986 has a command line. Its records carry that line as command, while every
        // other record falls back to its decoded process name.
        const QString text =
            QString::fromUtf8(TestSandbox::readFile(TOLVIN_FIXTURES_DIR "/lsof/listening.txt"));
        QVERIFY(!text.isEmpty());
        const QString python = "/usr/bin/python3 /tmp/srv.py 4,127.0.0.1,47000 6,::1,47004";
        const QList<PortInfo> records = LsofOutput::parse(LsofOutput::lines(text), {{6986, python}});

        // Only the fields that vary between rows. Process type is checked separately against
        // detectProcessType.
        struct Expected {
            QString id, processName, address, user, command;
        };
        // Sorted by port; IPv4 and IPv6 of one process on one port give the earlier line; two processes
        // on port 47004 stay in the order of their lines.
        const QList<Expected> expected = {
            {"47000-6986-3u", "python3", "127.0.0.1", "root", python},
            {"47001-6610-3u", "My Server", "127.0.0.1", "root", "My Server"},
            {"47002-6611-3u", QString::fromUtf8("caf\u00e9"), "*", "root", QString::fromUtf8("caf\u00e9")},
            {"47003-6612-3u", "tab\\tx", "*", "root", "tab\\tx"},
            {"47004-6613-3u", "python3", "127.0.0.1", "root", "python3"},
            {"47004-6986-4u", "python3", "[::1]", "root", python},
            {"47005-6613-4u", "python3", "*", "root", "python3"},
            {"47006-6933-3u", "python3", "127.0.0.1", "nobody", "python3"},
        };
        QCOMPARE(records.size(), expected.size());
        for (qsizetype index = 0; index < expected.size(); ++index) {
            const PortInfo &record = records[index];
            QCOMPARE(record.id(), expected[index].id);
            QCOMPARE(record.processName, expected[index].processName);
            QCOMPARE(record.address, expected[index].address);
            QCOMPARE(record.user, expected[index].user);
            QCOMPARE(record.command, expected[index].command);
            // The type is derived from the decoded (or replaced) name, not from the command line,
            // as the python3 rows with a full command show.
            QCOMPARE(record.processType, detectProcessType(record.processName));
        }
        // processIds gathers the distinct pids of the data rows, with no duplicate for a pid that
        // has several sockets.
        QCOMPARE(LsofOutput::processIds(LsofOutput::lines(text)),
                 (QSet<qint32>{6610, 6611, 6612, 6613, 6933, 6986}));
    }

    void parsesTable_data() {
        // Each row gives raw text and the ids and addresses expected in order. An id reads
        // port-pid-fd, as in "3000-42-12u".
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("addresses");
        // Eight columns ending in TCP, so appending a NAME column (and optionally a state) makes a
        // full row.
        const QString ipv4 = "node 42 me 12u IPv4 0x1 0t0 TCP ";
        QTest::newRow("empty") << "" << QStringList() << QStringList();
        QTest::newRow("header only") << header + "\n" << QStringList() << QStringList();
        // With no header the only line is taken as the header and discarded, so nothing comes out.
        QTest::newRow("no header: first line never read")
            << ipv4 + "*:3000 (LISTEN)" << QStringList() << QStringList();
        QTest::newRow("blank lines skipped") << header + "\n\n\n" + ipv4 + "*:3000 (LISTEN)\n\n"
                                             << QStringList{"3000-42-12u"} << QStringList{"*"};
        QTest::newRow("runs of blanks")
            << header + "\n" + "node    42   me  12u IPv4  0x1  0t0  TCP  [::1]:8080  (LISTEN)"
            << QStringList{"8080-42-12u"} << QStringList{"[::1]"};
        // Only blanks separate columns. The tab joins command and pid into one column, which
        // shifts "me" into the pid place; that is not a number, so the row is dropped.
        QTest::newRow("tabs are no separators")
            << header + "\nnode\t42 me 12u IPv4 0x1 0t0 TCP *:3000 (LISTEN)" << QStringList()
            << QStringList();
        // One column short of the nine a row needs.
        QTest::newRow("eight columns")
            << header + "\nnode 42 me 12u IPv4 0x1 TCP *:3000" << QStringList() << QStringList();
        // An empty host before the colon comes out as "*".
        QTest::newRow("nine columns, no state")
            << header + "\n" + ipv4 + ":3000" << QStringList{"3000-42-12u"} << QStringList{"*"};
        QTest::newRow("pid not a number") << header + "\nnode 4x2 me 12u IPv4 0x1 0t0 TCP *:3000 (LISTEN)"
                                          << QStringList() << QStringList();
        QTest::newRow("pid with plus sign") << header + "\nnode +42 me 12u IPv4 0x1 0t0 TCP *:3000 (LISTEN)"
                                            << QStringList{"3000-42-12u"} << QStringList{"*"};
        // 4294967338 is 2^32 + 42; it is refused rather than wrapped to pid 42.
        QTest::newRow("pid beyond 32 bits")
            << header + "\nnode 4294967338 me 12u IPv4 0x1 0t0 TCP *:3000" << QStringList() << QStringList();
        // Without a colon the last column is no address, so the row yields nothing.
        QTest::newRow("no address column")
            << header + "\n" + ipv4 + "3000 (LISTEN)" << QStringList() << QStringList();
        // The only colon-bearing columns start with 0x and 0t, as DEVICE and SIZE/OFF values do,
        // so they are skipped and no address is left.
        QTest::newRow("0x and 0t columns passed over")
            << header + "\nnode 42 me 12u IPv4 1 2 3 0x1:2 0t3:4 (LISTEN)" << QStringList() << QStringList();
        // When several columns look like addresses, the last one is taken: port 82 and host
        // 10.0.0.1.
        QTest::newRow("last address column wins")
            << header + "\n" + ipv4 + "127.0.0.1:81 10.0.0.1:82 (LISTEN)" << QStringList{"82-42-12u"}
            << QStringList{"10.0.0.1"};
        // Each bad row drops only itself: port 0, a port above 65535, a named port and a bracket
        // with no colon after it. The last row still gives 5432.
        QTest::newRow("bad ports left out, others kept")
            << header + "\n" + ipv4 + "*:0\n" + ipv4 + "*:70000\n" + ipv4 + "*:http\n" + ipv4 +
                   "[::1]8080\n" + ipv4 + "*:5432 (LISTEN)"
            << QStringList{"5432-42-12u"} << QStringList{"*"};
        // pid 1 appears twice on port 80 (IPv4, then IPv6), so only its earlier line survives.
        // Port 9000 holds two different pids, which stay in line order: b then c.
        QTest::newRow("sorted by port, stable")
            << header + "\nb 2 me 5u IPv4 1 0t0 TCP *:9000\na 1 me 3u IPv4 1 0t0 TCP *:80\n"
                        "c 3 me 4u IPv6 1 0t0 TCP [::]:9000\nd 1 me 4u IPv6 1 0t0 TCP [::]:80"
            << QStringList{"80-1-3u", "9000-2-5u", "9000-3-4u"} << QStringList{"*", "*", "[::]"};
    }

    void parsesTable() {
        QFETCH(QString, text);
        QFETCH(QStringList, ids);
        QFETCH(QStringList, addresses);
        QStringList gotIds;
        QStringList gotAddresses;
        // No command lines are given, so this test depends only on the table text.
        for (const PortInfo &record : LsofOutput::parse(LsofOutput::lines(text), {})) {
            gotIds.append(record.id());
            gotAddresses.append(record.address);
        }
        QCOMPARE(gotIds, ids);
        QCOMPARE(gotAddresses, addresses);
    }

    void usesCommandLineOfItsProcess() {
        // Only pid 42 has a command line. The second row's command falls back to its process name,
        // and each type follows from the name.
        const QStringList lines = {header, "node 42 me 12u IPv4 1 0t0 TCP *:3000",
                                   "redis 7 me 6u IPv4 1 0t0 TCP *:6379"};
        const QList<PortInfo> records = LsofOutput::parse(lines, {{42, "node server.js --port=3000"}});
        QCOMPARE(records.size(), 2);
        QCOMPARE(records[0].command, QString("node server.js --port=3000"));
        QCOMPARE(records[0].processType, ProcessType::Development);
        QCOMPARE(records[1].command, QString("redis"));
        QCOMPARE(records[1].processType, ProcessType::Database);
    }

    void parsesAddress_data() {
        QTest::addColumn<QString>("address");
        // Rows with an empty host must give no record; their port value is then unused.
        QTest::addColumn<QString>("host"); // empty: no record
        QTest::addColumn<qint64>("port");
        QTest::newRow("any") << "*:3000"
                             << "*" << qint64(3000);
        QTest::newRow("ipv4") << "127.0.0.1:5432"
                              << "127.0.0.1" << qint64(5432);
        QTest::newRow("ipv6") << "[::1]:8080"
                              << "[::1]" << qint64(8080);
        QTest::newRow("ipv6 scoped") << "[fe80::1%eth0]:22"
                                     << "[fe80::1%eth0]" << qint64(22);
        // A missing host means any address, shown as "*".
        QTest::newRow("empty host") << ":8080"
                                    << "*" << qint64(8080);
        // Without brackets the split falls at the last colon, so "::1:80" gives host "::1" and
        // port 80.
        QTest::newRow("bare ipv6 split at last colon") << "::1:80"
                                                       << "::1" << qint64(80);
        QTest::newRow("plus sign") << "*:+80"
                                   << "*" << qint64(80);
        QTest::newRow("highest port") << "*:65535"
                                      << "*" << qint64(65535);
        // Valid ports run from 1 to 65535; everything outside, including values too big for any
        // integer, gives no record.
        QTest::newRow("port 0") << "*:0"
                                << "" << qint64(0);
        QTest::newRow("negative port") << "*:-80"
                                       << "" << qint64(0);
        QTest::newRow("port 65536") << "*:65536"
                                    << "" << qint64(0);
        QTest::newRow("port 70000") << "*:70000"
                                    << "" << qint64(0);
        QTest::newRow("port overflows") << "*:99999999999999999999999"
                                        << "" << qint64(0);
        QTest::newRow("named port") << "*:http"
                                    << "" << qint64(0);
        // A blank or a lone sign is not a number, so no record.
        QTest::newRow("blank in port") << "*: 80"
                                       << "" << qint64(0);
        QTest::newRow("sign only") << "*:+"
                                   << "" << qint64(0);
        QTest::newRow("empty port") << "*:"
                                    << "" << qint64(0);
        QTest::newRow("no colon") << "localhost"
                                  << "" << qint64(0);
        // After a closing bracket only ":port" may follow; any other shape gives no record.
        QTest::newRow("bracket not followed by colon") << "[::1]8080"
                                                       << "" << qint64(0);
        QTest::newRow("nothing after bracket") << "[::1]"
                                               << "" << qint64(0);
        QTest::newRow("no closing bracket") << "[::1:8080"
                                            << "" << qint64(0);
        QTest::newRow("ipv6 without port") << "[::1]:"
                                           << "" << qint64(0);
        // Only ASCII digits count as a port; digits of other scripts are refused.
        QTest::newRow("non-ASCII digits") << QString::fromUtf8("*:\u0663\u0660") << "" << qint64(0);
    }

    void parsesAddress() {
        QFETCH(QString, address);
        QFETCH(QString, host);
        QFETCH(qint64, port);
        // The full record is compared, so the other arguments must pass through unchanged and the
        // type must come from the process name.
        const std::optional<PortInfo> record =
            LsofOutput::parseAddress(address, "nginx", 7, "www", "nginx -g x", "6u");
        QCOMPARE(record.has_value(), !host.isEmpty());
        if (record) {
            QCOMPARE(*record,
                     (PortInfo{port, 7, "nginx", host, "www", "nginx -g x", "6u", ProcessType::WebServer}));
        }
    }

    // lsof cuts names at a byte limit of its own, also inside a character; the kernel's name, decoded
    // and never cut inside a character, takes the place of a name cut short or not valid UTF-8.
    void kernelNameStandsInForACutName_data() {
        // The column holds lsof's escaped name; the kernel column holds the raw bytes for pid 77,
        // decoded with Utf8Text::decodeCut.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QByteArray>("kernel"); // empty: no kernel name
        QTest::addColumn<QString>("name");
        QTest::addColumn<ProcessType>("type");
        // The column is a cut-short form of the kernel name, so the longer kernel name replaces
        // it.
        QTest::newRow("cut after a letter") << "t\\xc3\\xb6lvin" << QByteArray("t\xc3\xb6lvin srv")
                                            << QString::fromUtf8("t\u00f6lvin srv") << ProcessType::Other;
        // lsof's column ends inside a multi-byte character, so it is not valid UTF-8 and the
        // kernel name is used.
        QTest::newRow("cut inside a character")
            << "\\xe6\\x97\\xa5\\xe6\\x9c\\xac\\xe8" << QByteArray("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e")
            << QString::fromUtf8("\u65e5\u672c\u8a9e") << ProcessType::Other;
        // decodeCut drops the incomplete byte sequence at the end of the kernel name, so the name
        // ends at its last whole character. The type is still found from the name.
        QTest::newRow("kernel name cut inside a character")
            << "python-\\xe6\\x97" << QByteArray("python-\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa")
            << QString::fromUtf8("python-\u65e5\u672c") << ProcessType::Development;
        // "pyth" is a prefix of "python3". The whole name replaces it and decides the type.
        QTest::newRow("cut, classified by the whole name")
            << "pyth" << QByteArray("python3") << "python3" << ProcessType::Development;
        QTest::newRow("whole name") << "node" << QByteArray("node") << "node" << ProcessType::Development;
        // A kernel name that does not extend the column is ignored; the column's name and type
        // stay.
        QTest::newRow("another name is kept")
            << "nginx" << QByteArray("worker") << "nginx" << ProcessType::WebServer;
        // With nothing to replace it, the invalid byte decodes to a single replacement character.
        QTest::newRow("not UTF-8, no kernel name")
            << "\\xff" << QByteArray() << QString(QChar::ReplacementCharacter) << ProcessType::Other;
    }

    void kernelNameStandsInForACutName() {
        QFETCH(QString, column);
        QFETCH(QByteArray, kernel);
        QFETCH(QString, name);
        QFETCH(ProcessType, type);
        QHash<qint32, QString> kernelNames;
        if (!kernel.isEmpty()) {
            // Key 77 matches the pid in the row built below.
            kernelNames.insert(77, Utf8Text::decodeCut(kernel));
        }
        const QStringList lines = {header, column + " 77 me 3u IPv4 1 0t0 TCP 127.0.0.1:4000 (LISTEN)"};
        const QList<PortInfo> records = LsofOutput::parse(lines, {}, kernelNames);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].processName, name);
        // No command line is given, so the command falls back to whichever name was chosen.
        QCOMPARE(records[0].command, name);
        QCOMPARE(records[0].processType, type);
    }

    void decodesEscapes_data() {
        // The rows show that only a lower-case \x followed by two hex digits of either case is
        // decoded. The decoded bytes are read as UTF-8, and any other backslash sequence stays as
        // written.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("blank") << "My\\x20Server"
                               << "My Server";
        QTest::newRow("two-byte character") << "caf\\xc3\\xa9" << QString::fromUtf8("caf\u00e9");
        QTest::newRow("upper-case hex digits") << "caf\\xC3\\xA9" << QString::fromUtf8("caf\u00e9");
        QTest::newRow("three-byte character") << "\\xe2\\x82\\xac5" << QString::fromUtf8("\u20ac5");
        QTest::newRow("lone invalid byte") << "\\xff" << QString(QChar::ReplacementCharacter);
        // The incomplete three-byte sequence interrupted by "b" becomes one replacement character,
        // not one per byte.
        QTest::newRow("truncated character is one replacement")
            << "a\\xe2\\x82b"
            << "a" + QString(QChar::ReplacementCharacter) + "b";
        QTest::newRow("character cut by plain byte")
            << "\\xc3A" << QString(QChar::ReplacementCharacter) + "A";
        // An escape needs two hex digits after \x; a backslash or a single digit at the end is
        // left literal.
        QTest::newRow("trailing backslash") << "name\\"
                                            << "name\\";
        QTest::newRow("one hex digit at end") << "name\\x4"
                                              << "name\\x4";
        QTest::newRow("upper-case X") << "\\X41"
                                      << "\\X41";
        QTest::newRow("not hex") << "\\xg1"
                                 << "\\xg1";
        QTest::newRow("other escape kept") << "tab\\tx"
                                           << "tab\\tx";
        // The runtime text is a, two backslashes, x41. The first backslash is not followed by x
        // and stays, so the second starts the escape, giving a\A.
        QTest::newRow("backslash before escape") << "a\\\\x41"
                                                 << "a\\A";
        QTest::newRow("no backslash") << "postgres"
                                      << "postgres";
    }

    void decodesEscapes() {
        QFETCH(QString, name);
        QFETCH(QString, decoded);
        QCOMPARE(LsofOutput::decodeEscapes(name), decoded);
    }
};

TOLVIN_TEST_MAIN(TestLsofOutput)
#include "tst_LsofOutput.moc"
