/*
 * Tests for the PortInfo model. They cover how detectProcessType sorts process names into
 * ProcessType cases, the exact round trip between raw strings and cases, the order of
 * allProcessTypes, and how records are identified and compared.
 */
#include "TestSandbox.h"

#include "Models/PortInfo.h"

class TestPortInfo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Matching ignores case, as the three nginx rows show. A name that fits two categories takes
    // the earlier one: web server before development, development before system, and, as the
    // mongod row is named, database before go. Unmatched and empty names fall to Other.
    void detectsProcessType_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<ProcessType>("type");
        QTest::newRow("nginx") << "nginx" << ProcessType::WebServer;
        QTest::newRow("NGINX") << "NGINX" << ProcessType::WebServer;
        QTest::newRow("Nginx") << "Nginx" << ProcessType::WebServer;
        QTest::newRow("lighttpd") << "lighttpd" << ProcessType::WebServer;
        QTest::newRow("postgres") << "postgres" << ProcessType::Database;
        QTest::newRow("redis-server") << "redis-server" << ProcessType::Database;
        QTest::newRow("mongod, database before go") << "mongod" << ProcessType::Database;
        QTest::newRow("node") << "node" << ProcessType::Development;
        QTest::newRow("Python") << "Python" << ProcessType::Development;
        QTest::newRow("gopls") << "gopls" << ProcessType::Development;
        QTest::newRow("django") << "django" << ProcessType::Development;
        QTest::newRow("bun") << "bun" << ProcessType::Development;
        QTest::newRow("launchd") << "launchd" << ProcessType::System;
        QTest::newRow("rapportd") << "rapportd" << ProcessType::System;
        QTest::newRow("mDNSResponder") << "mDNSResponder" << ProcessType::System;
        QTest::newRow("ControlCenter") << "ControlCenter" << ProcessType::System;
        QTest::newRow("mds_stores") << "mds_stores" << ProcessType::System;
        QTest::newRow("web server before development") << "nginx-node-proxy" << ProcessType::WebServer;
        QTest::newRow("development before system") << "node-controller" << ProcessType::Development;
        QTest::newRow("com.docker.backend") << "com.docker.backend" << ProcessType::Other;
        QTest::newRow("sshd") << "sshd" << ProcessType::Other;
        QTest::newRow("empty") << "" << ProcessType::Other;
    }

    void detectsProcessType() {
        QFETCH(QString, name);
        QFETCH(ProcessType, type);
        QCOMPARE(detectProcessType(name), type);
    }

    // Raw strings must match exactly: a change of case, a trailing blank or an empty string gives
    // no value instead of a best guess.
    void readsRawValuesExactly_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<std::optional<ProcessType>>("type");
        QTest::newRow("Web Server") << "Web Server" << std::optional(ProcessType::WebServer);
        QTest::newRow("Database") << "Database" << std::optional(ProcessType::Database);
        QTest::newRow("Development") << "Development" << std::optional(ProcessType::Development);
        QTest::newRow("System") << "System" << std::optional(ProcessType::System);
        QTest::newRow("Other") << "Other" << std::optional(ProcessType::Other);
        QTest::newRow("lower case") << "web server" << std::optional<ProcessType>();
        QTest::newRow("trailing blank") << "Other " << std::optional<ProcessType>();
        QTest::newRow("empty") << "" << std::optional<ProcessType>();
    }

    void readsRawValuesExactly() {
        QFETCH(QString, raw);
        QFETCH(std::optional<ProcessType>, type);
        QCOMPARE(fromRaw<ProcessType>(raw), type);
        // The reverse direction is checked only for strings that parsed, so each case writes back
        // the same text it was read from.
        if (type) {
            QCOMPARE(toRaw(*type), raw);
        }
    }

    // The order is compared whole, so adding or reordering a case changes this list.
    void listsCasesInDeclarationOrder() {
        const QList<ProcessType> expected = {ProcessType::WebServer, ProcessType::Database,
                                             ProcessType::Development, ProcessType::System,
                                             ProcessType::Other};
        const QList<ProcessType> all = allProcessTypes();
        QCOMPARE(all, expected);
    }

    void identifiesByPortPidAndDescriptor() {
        // Fields in declaration order: port, pid, process name, address, user, command, descriptor
        // and type.
        const PortInfo record{
            3000, 4242, "node", "*", "me", "node server.js", "12u", ProcessType::Development};
        // The id joins port, pid and descriptor with dashes; two descriptors of one process on one
        // port give two records.
        QCOMPARE(record.id(), QString("3000-4242-12u"));
        PortInfo otherDescriptor = record;
        otherDescriptor.fd = "13u";
        QVERIFY(record != otherDescriptor);
        QVERIFY(record.id() != otherDescriptor.id());
        // A record read again with the same fields is the same record.
        QVERIFY(record ==
                (PortInfo{3000, 4242, "node", "*", "me", "node server.js", "12u", ProcessType::Development}));
        PortInfo otherCommand = record;
        otherCommand.command = "node";
        // Equality compares the command as well, although the id shown above is built only from
        // port, pid and descriptor.
        QVERIFY(record != otherCommand);
    }
};

TOLVIN_TEST_MAIN(TestPortInfo)
#include "tst_PortInfo.moc"
