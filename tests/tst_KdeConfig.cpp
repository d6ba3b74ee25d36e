/*
 * Checks how KdeConfig reads one key of a config file across a cascade of folders, and how it
 * turns a colour value into a QColor. Each valueInTheCascade row holds the text of four copies of
 * the same file: the user's, the user's kdedefaults/, and two system folders. The test writes
 * those copies, builds a KdeConfig over the folders and compares what value() returns for one
 * group path and key. cascadeFolders checks the order of folders() and userFolders() when the
 * standard locations repeat the user's folders, and colors checks KdeConfig::toColor on its own.
 */
#include "TestSandbox.h"

#include "Platform/KdeConfig.h"

// What the panel's and the reduce-motion tables leave to the shared reader: the cascade of files (the
// user's, kdedefaults/, the system's folders), what [$i] and [$d] do in it, and the format's corners.
class TestKdeConfig : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each file is written only where a row gives it text; an invalid value is none.
    void valueInTheCascade_data() {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("defaults");
        QTest::addColumn<QByteArray>("system");
        QTest::addColumn<QByteArray>("lastSystem");
        QTest::addColumn<QString>("groupKey");
        QTest::addColumn<QVariant>("value");
        // A group path and a key joined by '/': "G/k" is key k in group [G], and "G/Sub/k" is k in
        // the nested group [G][Sub].
        const QString key = QStringLiteral("G/k");
        const QVariant none;
        QTest::newRow("the user's over the defaults and the system's")
            << QByteArray("[G]\nk=user\n") << QByteArray("[G]\nk=defaults\n") << QByteArray("[G]\nk=system\n")
            << QByteArray() << key << QVariant("user");
        QTest::newRow("the defaults over the system's")
            << QByteArray("[H]\nk=user\n") << QByteArray("[G]\nk=defaults\n") << QByteArray("[G]\nk=system\n")
            << QByteArray() << key << QVariant("defaults");
        QTest::newRow("the first system folder over the next")
            << QByteArray() << QByteArray() << QByteArray("[G]\nk=first\n") << QByteArray("[G]\nk=last\n")
            << key << QVariant("first");
        QTest::newRow("the last system folder alone")
            << QByteArray() << QByteArray() << QByteArray("[G]\nother=1\n") << QByteArray("[G]\nk=last\n")
            << key << QVariant("last");
        QTest::newRow("a system's immutable key over the user's")
            << QByteArray("[G]\nk=user\n") << QByteArray() << QByteArray("[G]\nk[$i]=system\n")
            << QByteArray() << key << QVariant("system");
        QTest::newRow("the defaults' immutable key over the user's")
            << QByteArray("[G]\nk=user\n") << QByteArray("[G]\nk[$i]=defaults\n")
            << QByteArray("[G]\nk=system\n") << QByteArray() << key << QVariant("defaults");
        // Both defaults and the last system folder lock k, and the result is "last". So the lock
        // in the least important file wins over the one above it, not the first lock met from the
        // user's side.
        QTest::newRow("the least important immutable key holds")
            << QByteArray() << QByteArray("[G]\nk[$i]=defaults\n") << QByteArray()
            << QByteArray("[G]\nk[$i]=last\n") << key << QVariant("last");
        QTest::newRow("an immutable group")
            << QByteArray("[G]\nk=user\n") << QByteArray() << QByteArray("[G][$i]\nk=system\n")
            << QByteArray() << key << QVariant("system");
        QTest::newRow("an immutable group without the key keeps it unset")
            << QByteArray("[G]\nk=user\n") << QByteArray() << QByteArray("[G][$i]\nother=1\n") << QByteArray()
            << key << none;
        QTest::newRow("an immutable file")
            << QByteArray("[G]\nk=user\n") << QByteArray() << QByteArray("[$i]\n[G]\nk=system\n")
            << QByteArray() << key << QVariant("system");
        // An [$i] on another group ([H]) or on another key (other) locks nothing for k, so the
        // user's plain value still wins over the system's.
        QTest::newRow("immutable elsewhere in the file")
            << QByteArray("[G]\nk=user\n") << QByteArray()
            << QByteArray("[H][$i]\nk=x\n[G]\nother[$i]=1\nk=system\n") << QByteArray() << key
            << QVariant("user");
        QTest::newRow("deleted in the user's file")
            << QByteArray("[G]\nk[$d]\n") << QByteArray() << QByteArray("[G]\nk=system\n") << QByteArray()
            << key << none;
        // Lines with a locale such as k[de] never give the plain key k, even when they are
        // immutable, so the system's k is read.
        QTest::newRow("a localised value is not the value")
            << QByteArray("[G]\nk[de]=deutsch\nk[de][$i]=deutsch\n") << QByteArray()
            << QByteArray("[G]\nk=system\n") << QByteArray() << key << QVariant("system");
        QTest::newRow("a nested group")
            << QByteArray("[G][Sub]\nk=nested\n[G]\nk=plain\n") << QByteArray() << QByteArray()
            << QByteArray() << QStringLiteral("G/Sub/k") << QVariant("nested");
        QTest::newRow("the file's last line of the key")
            << QByteArray("[G]\nk=first\n[H]\nk=other\n[G]\nk=last\n") << QByteArray() << QByteArray()
            << QByteArray() << key << QVariant("last");
        QTest::newRow("comments, spaces and escapes")
            << QByteArray("# [G]\n[G]\n#k=comment\n  k = \\sa\\tb\\\\c\\,d\\n \r\n") << QByteArray()
            << QByteArray() << QByteArray() << key << QVariant(" a\tb\\c\\,d\n");
        // After the unclosed header "[Broken", later lines no longer belong to [G], so k=after is
        // never read.
        QTest::newRow("a malformed header ends the group")
            << QByteArray("[G]\nk=before\n[Broken\nk=after\n") << QByteArray() << QByteArray() << QByteArray()
            << key << QVariant("before");
        // A key whose option bracket is not closed is dropped, so the user's file gives nothing
        // and the system's value shows through.
        QTest::newRow("a malformed option")
            << QByteArray("[G]\nk[$i=broken\n") << QByteArray() << QByteArray("[G]\nk=system\n")
            << QByteArray() << key << QVariant("system");
        // An empty value in the user's file still hides the system's value, so the result is an
        // empty string and not none.
        QTest::newRow("an empty value is a value")
            << QByteArray("[G]\nk=\n") << QByteArray() << QByteArray("[G]\nk=system\n") << QByteArray() << key
            << QVariant("");
    }

    void valueInTheCascade() {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, defaults);
        QFETCH(QByteArray, system);
        QFETCH(QByteArray, lastSystem);
        QFETCH(QString, groupKey);
        QFETCH(QVariant, value);
        const QString root = TestSandbox::makeFolder(QStringLiteral("cascade"));
        const QString name = QStringLiteral("kdeglobals");
        // Listed from most to least important, the same order as the cascade.
        const QList<std::pair<QString, QByteArray>> files = {{QStringLiteral("/user/"), user},
                                                             {QStringLiteral("/user/kdedefaults/"), defaults},
                                                             {QStringLiteral("/system/"), system},
                                                             {QStringLiteral("/last-system/"), lastSystem}};
        for (const auto &[folder, text] : files) {
            if (!text.isEmpty())
                TestSandbox::writeFile(root + folder + name, text);
        }
        // Only the user folder and the two system folders are passed in. The defaults row above
        // shows that kdedefaults/ is found under the user folder without being listed.
        const KdeConfig config(root + QStringLiteral("/user"),
                               {root + QStringLiteral("/system"), root + QStringLiteral("/last-system")});
        const std::optional<QString> read = config.value(name, groupKey);
        // Maps an empty optional to an invalid QVariant, so rows that expect none compare equal.
        QCOMPARE(read ? QVariant(*read) : QVariant(), value);
    }

    // The system's folders as the standard locations give them: the user's first, kdedefaults/ among them
    // in a Plasma session; each is read once, in the cascade's order.
    void cascadeFolders() {
        // The system list repeats the user folder and its kdedefaults as the standard locations do
        // in a Plasma session. folders() must drop the repeats while keeping the order.
        const KdeConfig config(QStringLiteral("/home/u/.config"),
                               {QStringLiteral("/home/u/.config"),
                                QStringLiteral("/home/u/.config/kdedefaults"), QStringLiteral("/etc/xdg")});
        QCOMPARE(config.folders(),
                 QStringList({QStringLiteral("/home/u/.config"),
                              QStringLiteral("/home/u/.config/kdedefaults"), QStringLiteral("/etc/xdg")}));
        QCOMPARE(config.userFolders(), QStringList({QStringLiteral("/home/u/.config"),
                                                    QStringLiteral("/home/u/.config/kdedefaults")}));
    }

    void colors_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QColor>("color");
        // Spaces around the numbers are allowed, and a fourth number becomes the alpha.
        QTest::newRow("r,g,b,a") << QStringLiteral(" 49, 54 ,59,128") << QColor(49, 54, 59, 128);
        QTest::newRow("a name") << QStringLiteral("#31363b") << QColor(49, 54, 59);
        // A part above 255, a part that is not a number, or fewer than three parts gives an
        // invalid QColor.
        QTest::newRow("out of range") << QStringLiteral("256,0,0") << QColor();
        QTest::newRow("not a number") << QStringLiteral("1,2,x") << QColor();
        QTest::newRow("two numbers") << QStringLiteral("1,2") << QColor();
    }

    void colors() {
        QFETCH(QString, value);
        QFETCH(QColor, color);
        QCOMPARE(KdeConfig::toColor(value), color);
    }
};

TOLVIN_TEST_MAIN(TestKdeConfig)
#include "tst_KdeConfig.moc"
