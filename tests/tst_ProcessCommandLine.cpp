/*
 * Tests how a process's command line is recovered. Table rows feed hand-built argument buffers to
 * ProcessCommandLine::fromArgumentBuffer and compare the joined text; other cases read this test
 * process and a started listener through ProcessArguments::read, ProcessCommandLine::read and
 * readAll. The expectations fix the rules: the leading 32-bit count, the path and its NUL padding
 * are skipped, and at most 64 counted arguments are kept. Empty arguments are dropped, and bytes
 * that are not UTF-8 become replacement characters. Counts of zero, below zero or above 1024 give
 * no result, and so do ended processes.
 */
#include "ListenerProcess.h"
#include "TestSandbox.h"

#include "Platform/ProcessArguments.h"
#include "Services/ProcessCommandLine.h"

#include <cstdint>
#include <cstring>
#include <unistd.h>

namespace {

// An answer in the KERN_PROCARGS2 layout.
QByteArray argumentBuffer(std::int32_t argc, const QByteArray &path, int padding,
                          const QList<QByteArray> &strings) {
    // Writes argc's bytes in native order first, the same way buildsBufferOfRunningProcess reads
    // the count back with memcpy from a real buffer.
    QByteArray buffer(reinterpret_cast<const char *>(&argc), sizeof argc);
    buffer += path;
    // The path gets no terminating NUL of its own, only the padding, so padding 0 leaves it
    // unterminated (the "path without NUL" row).
    buffer += QByteArray(padding, '\0');
    for (const QByteArray &string : strings) {
        // Every string, including environment strings past argc, gets its own NUL, so the reader
        // has to stop by the count rather than at the end of the data.
        buffer += string + '\0';
    }
    return buffer;
}

// Produces "arg1" to "argN" so rows can build long argument lists and compare against a prefix of
// them.
QList<QByteArray> numbered(int count) {
    QList<QByteArray> strings;
    for (int index = 1; index <= count; ++index) {
        strings.append("arg" + QByteArray::number(index));
    }
    return strings;
}

// Joins with single spaces after decoding each piece as UTF-8, giving the expected command line
// for a list of plain arguments.
QString joined(const QList<QByteArray> &strings) {
    QStringList texts;
    for (const QByteArray &string : strings) {
        texts.append(QString::fromUtf8(string));
    }
    return texts.join(' ');
}

} // namespace

class TestProcessCommandLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsArgumentBuffer_data() {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<std::optional<QString>>("commandLine");
        const QList<QByteArray> node = {"node", "server.js", "--port=3000"};
        // With argc 3, neither the path nor the two strings after "--port=3000" reach the result.
        QTest::newRow("arguments, not the path")
            << argumentBuffer(3, "/usr/bin/node", 3, node + QList<QByteArray>{"HOME=/root", "SECRET=x"})
            << std::optional<QString>("node server.js --port=3000");
        // The count is 100, but the output stops after arg64.
        QTest::newRow("first 64 of 100")
            << argumentBuffer(100, "/bin/x", 1, numbered(100)) << std::optional(joined(numbered(64)));
        // 1024 is the largest count accepted, even though only three strings follow it.
        QTest::newRow("argc 1024") << argumentBuffer(1024, "/bin/x", 1, numbered(3))
                                   << std::optional<QString>("arg1 arg2 arg3");
        // argc 3 covers "a", "" and "b"; the empty one uses a slot but adds no text, so "ENV=1"
        // stays out.
        QTest::newRow("empty argument counted, not kept")
            << argumentBuffer(3, "/bin/x", 2, {"a", "", "b", "ENV=1"}) << std::optional<QString>("a b");
        // "a" and the 62 empty strings use 63 of the 64 slots, which leaves room only for arg1.
        QTest::newRow("empty arguments count towards 64")
            << argumentBuffer(100, "/bin/x", 1,
                              QList<QByteArray>{"a"} + QList<QByteArray>(62, "") + numbered(5))
            << std::optional<QString>("a arg1");
        // Each invalid byte, and the cut-off sequence at the end of "caf\xc3", becomes U+FFFD.
        QTest::newRow("not UTF-8") << argumentBuffer(2, "/bin/x", 1,
                                                     {"a\xff"
                                                      "b",
                                                      "caf\xc3"})
                                   << std::optional<QString>(QString::fromUtf8("a\uFFFDb caf\uFFFD"));
        // A last string that runs to the end of the buffer without a NUL is still taken.
        QTest::newRow("last string without NUL")
            << argumentBuffer(2, "/bin/x", 1, {"a"}) + "bc" << std::optional<QString>("a bc");
        QTest::newRow("argc larger than the strings")
            << argumentBuffer(9, "/bin/x", 1, {"a", "b"}) << std::optional<QString>("a b");
        // The path ends at its first NUL, so all 8 padding bytes are skipped before "sleep".
        QTest::newRow("empty path") << argumentBuffer(1, "", 8, {"sleep"}) << std::optional<QString>("sleep");
        // This row and the next three show the accepted count range is 1 to 1024.
        QTest::newRow("argc 0") << argumentBuffer(0, "/bin/x", 1, {"a"}) << std::optional<QString>();
        QTest::newRow("argc negative") << argumentBuffer(-1, "/bin/x", 1, {"a"}) << std::optional<QString>();
        QTest::newRow("argc 1025") << argumentBuffer(1025, "/bin/x", 1, {"a"}) << std::optional<QString>();
        QTest::newRow("argc 2000") << argumentBuffer(2000, "/bin/x", 1, {"a"}) << std::optional<QString>();
        // A count of 1 with nothing after the padding gives no result rather than an empty string.
        QTest::newRow("ends after path and padding")
            << argumentBuffer(1, "/bin/x", 4, {}) << std::optional<QString>();
        QTest::newRow("path without NUL") << argumentBuffer(1, "/bin/x", 0, {}) << std::optional<QString>();
        // NULs right after the path cannot be told apart from padding, so both empty arguments are
        // skipped and the unterminated "\x01" becomes the only argument.
        QTest::newRow("empty arguments next to the path read as padding")
            << argumentBuffer(2, "/bin/x", 1, {"", ""}) + "\x01" << std::optional<QString>("\x01");
        // Count 1, then "a" as an unterminated path: no room is left for any argument.
        QTest::newRow("five bytes") << QByteArray("\x01\0\0\0a", 5) << std::optional<QString>();
        // Count 1, an empty path closed by the NUL at offset 4, then "a" at offset 5 as the
        // argument.
        QTest::newRow("six bytes") << QByteArray("\x01\0\0\0\0a", 6) << std::optional<QString>("a");
        // Too short even for the four-byte count.
        QTest::newRow("empty") << QByteArray() << std::optional<QString>();
    }

    void readsArgumentBuffer() {
        QFETCH(QByteArray, buffer);
        QFETCH(std::optional<QString>, commandLine);
        // Comparing std::optional values checks both presence and content, so a row that expects
        // nothing fails on any string, even an empty one.
        QCOMPARE(ProcessCommandLine::fromArgumentBuffer(buffer), commandLine);
    }

    // Checks, on this process, the layout that the parser rows above assume.
    void buildsBufferOfRunningProcess() {
        const std::optional<QByteArray> buffer = ProcessArguments::read(getpid());
        QVERIFY(buffer);
        std::int32_t argc = 0;
        // memcpy reads the count without an unaligned or type-punned load.
        std::memcpy(&argc, buffer->constData(), sizeof argc);
        QCOMPARE(argc, std::int32_t(QCoreApplication::arguments().size()));
        // The path runs from offset 4 to the first NUL after it.
        const QByteArray path = buffer->mid(4, buffer->indexOf('\0', 4) - 4);
        // Compared with the canonical application path, so links in the launch path do not affect
        // the check.
        QCOMPARE(QString::fromLocal8Bit(path),
                 QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
        // The offset just past the path's NUL.
        const qsizetype arguments = buffer->indexOf('\0', 4) + 1;
        // Arguments may start right there only on an 8-byte boundary; otherwise at least one
        // padding NUL must follow, which the parser skips.
        QVERIFY(arguments % 8 == 0 || (*buffer)[arguments] == '\0');
        QVERIFY(buffer->endsWith('\0'));
        // Ids 0 and -1 yield no buffer at all.
        QVERIFY(!ProcessArguments::read(0));
        QVERIFY(!ProcessArguments::read(-1));
    }

    void readsCommandLineOfRealProcess() {
        // An empty argument, bytes that are not UTF-8 and more than 64 arguments.
        const QList<QByteArray> arguments =
            QList<QByteArray>{"--", "", "caf\xc3\xa9", "bad\xff\xfe"} + numbered(100);
        const std::unique_ptr<ListenerProcess> process =
            ListenerProcess::start(portListenerPath(), arguments);
        QVERIFY(process);
        // argv[0] is the listener's path; the empty argument is absent, and each of the two
        // invalid bytes becomes U+FFFD.
        QStringList expected{QString::fromLocal8Bit(portListenerPath()), "--", QString::fromUtf8("caf\u00e9"),
                             QString::fromUtf8("bad\uFFFD\uFFFD")};
        // arg60 to arg100 are therefore absent from the expected text.
        for (int index = 1; index <= 59; ++index) { // 64 counted: the path, "--", "", 2 more, 59 numbered
            expected.append("arg" + QString::number(index));
        }
        QCOMPARE(ProcessCommandLine::read(process->pid()), std::optional(expected.join(' ')));

        // Ids 0 and -5 produce no entries, so the hash holds only the one live process.
        const QHash<qint32, QString> commands = ProcessCommandLine::readAll({process->pid(), 0, -5});
        QCOMPARE(commands.keys(), QList<qint32>{process->pid()});
        QCOMPARE(commands.value(process->pid()), expected.join(' '));
    }

    void givesNothingForProcessesThatAreGone() {
        pid_t pid = 0;
        {
            // Started inside a block so the process is released before the read below, which must
            // then find nothing.
            const std::unique_ptr<ListenerProcess> process = ListenerProcess::start(portListenerPath(), {});
            QVERIFY(process);
            pid = process->pid();
            QVERIFY(ProcessCommandLine::read(pid));
        }
        QVERIFY(!ProcessCommandLine::read(pid));
        // 2^40 is beyond any process id and beyond 32 bits.
        QVERIFY(!ProcessCommandLine::read(qint64(1) << 40));
        // An empty id list and a list of only ended ids both give an empty hash.
        QVERIFY(ProcessCommandLine::readAll({}).isEmpty());
        QVERIFY(ProcessCommandLine::readAll({pid}).isEmpty());
    }
};

TOLVIN_TEST_MAIN(TestProcessCommandLine)
#include "tst_ProcessCommandLine.moc"
