/*
 * Finds and interprets desktop entry files. forBundleIdentifier maps a bundle identifier to
 * candidate desktop ids and probes the XDG application folders. read parses the [Desktop Entry]
 * group with mainGroup and decodes values with decodeString. commandLine splits the decoded Exec
 * with splitExec and expands its field codes into an argument list. String escapes are decoded
 * first, in read, and Exec quoting is handled later, in splitExec; that is why decodeString keeps
 * unknown backslash escapes for splitExec.
 */
#include "DesktopEntry.h"

#include <QFile>
#include <QHash>
#include <QStandardPaths>

namespace {

// The desktop ids under which the editors' packages install their entries.
const QHash<QString, QStringList> &desktopIds() {
    static const QHash<QString, QStringList> ids = {
        {"com.microsoft.VSCode", {"code.desktop", "com.visualstudio.code.desktop", "code_code.desktop"}},
        {"com.todesktop.230313mzl4w4u92", {"cursor.desktop"}},
        {"dev.zed.Zed", {"dev.zed.Zed.desktop", "zed.desktop"}},
        {"com.exafunction.windsurf", {"windsurf.desktop"}},
        {"com.tolvin.app", {"com.tolvin.app.desktop"}},
    };
    return ids;
}

// The escapes of a desktop entry string value: \s \n \t \r \\.
QString decodeString(const QString &value) {
    QString decoded;
    decoded.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash that ends the value has nothing to escape and is kept as it is.
        if (value.at(i) != u'\\' || i + 1 == value.size()) {
            decoded += value.at(i);
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's':
            decoded += u' ';
            break;
        case 'n':
            decoded += u'\n';
            break;
        case 't':
            decoded += u'\t';
            break;
        case 'r':
            decoded += u'\r';
            break;
        default:
            // \\ stays a single backslash; anything else is kept for the Exec quoting rules.
            decoded += next == u'\\' ? QString(u'\\') : QString(u'\\') + next;
        }
    }
    return decoded;
}

// The keys of the [Desktop Entry] group, without their localised variants.
QHash<QString, QString> mainGroup(const QByteArray &contents) {
    QHash<QString, QString> keys;
    bool inMainGroup = false;
    // Lines are split on \n only; the \r of a CRLF file is removed by trimmed().
    for (const QByteArray &rawLine : contents.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        if (line.startsWith(u'[')) {
            // Any other group header, such as [Desktop Action new], ends the main group, so its
            // keys are skipped until [Desktop Entry] appears again.
            inMainGroup = line == u"[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // equals < 1 drops lines with no = (-1) and lines starting with = (0), which would have an
        // empty key.
        if (!inMainGroup || equals < 1) {
            continue;
        }
        const QString key = line.first(equals).trimmed();
        // The first occurrence of a key wins and later duplicates are ignored; a localised key
        // such as Name[de] is a key of its own and never replaces Name.
        if (!keys.contains(key)) {
            keys.insert(key, line.sliced(equals + 1).trimmed());
        }
    }
    return keys;
}

} // namespace

std::optional<DesktopEntry> DesktopEntry::forBundleIdentifier(const QString &bundleIdentifier) {
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    // An identifier missing from the table gives an empty list, so the loop does nothing and the
    // result is nullopt.
    for (const QString &id : desktopIds().value(bundleIdentifier)) {
        for (const QString &folder : folders) {
            const QString path = folder + '/' + id;
            if (QFile::exists(path)) {
                // The first file of an id hides the ones of lower precedence, also when it is unusable.
                if (std::optional<DesktopEntry> entry = read(path)) {
                    return entry;
                }
                break;
            }
        }
    }
    return std::nullopt;
}

std::optional<DesktopEntry> DesktopEntry::read(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QHash<QString, QString> keys = mainGroup(file.readAll());
    const QString exec = decodeString(keys.value("Exec"));
    // Hidden is compared after trimming only: Hidden=true rejects the entry, and any other
    // spelling leaves it usable.
    if (exec.isEmpty() || keys.value("Hidden") == u"true") {
        return std::nullopt;
    }
    const QString tryExec = decodeString(keys.value("TryExec"));
    // findExecutable checks an absolute TryExec path directly and looks a bare name up on PATH.
    if (!tryExec.isEmpty() && QStandardPaths::findExecutable(tryExec).isEmpty()) {
        return std::nullopt;
    }
    return DesktopEntry{path, decodeString(keys.value("Name")), decodeString(keys.value("Icon")), exec};
}

std::optional<QStringList> DesktopEntry::splitExec(const QString &exec) {
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\' && i + 1 < exec.size()) {
                word += exec.at(++i);
            } else {
                word += c;
            }
        } else if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inWord) {
                words.append(std::exchange(word, QString()));
                inWord = false;
            }
        } else {
            inWord = true;
            // A quote opens quoting inside the current word, so a"b c"d gives the single word ab
            // cd. A lone "" still yields an empty word, because inWord is already set.
            if (c == u'"') {
                quoted = true;
            } else {
                word += c;
            }
        }
    }
    if (quoted) {
        return std::nullopt;
    }
    if (inWord) {
        words.append(word);
    }
    return words;
}

std::optional<QStringList> DesktopEntry::commandLine(const QString &file) const {
    const std::optional<QStringList> words = splitExec(exec);
    if (!words) {
        return std::nullopt;
    }
    QStringList command;
    bool fileGiven = false;
    for (const QString &word : *words) {
        // A whole-word file code becomes the file as an argument of its own, or no argument at all
        // when the file is empty, so an empty argument is never added for it.
        if (word == u"%f" || word == u"%F" || word == u"%u" || word == u"%U") {
            if (!file.isEmpty()) {
                command.append(file);
            }
            fileGiven = true;
            continue;
        }
        if (word == u"%i") {
            if (!icon.isEmpty()) {
                // %i gives two arguments only as a whole word; inside a larger word it reaches the
                // default case below and expands to nothing.
                command += QStringList{"--icon", icon};
            }
            continue;
        }
        QString expanded;
        for (qsizetype i = 0; i < word.size(); ++i) {
            // A % that ends the word is kept literally.
            if (word.at(i) != u'%' || i + 1 == word.size()) {
                expanded += word.at(i);
                continue;
            }
            switch (word.at(++i).unicode()) {
            case '%':
                expanded += u'%';
                break;
            case 'f':
            case 'F':
            case 'u':
            case 'U':
                expanded += file;
                fileGiven = true;
                break;
            case 'c':
                expanded += name;
                break;
            case 'k':
                expanded += path;
                break;
            default: // deprecated or unknown codes expand to nothing
                break;
            }
        }
        // A word that expands to nothing, such as %d, is dropped. A word that was already empty,
        // from "", is kept as an empty argument.
        if (!expanded.isEmpty() || word.isEmpty()) {
            command.append(expanded);
        }
    }
    // Exec="" gives the words [""], so the first word is empty and nothing is returned.
    if (command.isEmpty() || command.first().isEmpty()) {
        return std::nullopt;
    }
    // Exec=app with the file /tmp/a.txt gives [app, /tmp/a.txt]; Exec=app %F gives the same list
    // through the code instead of this append.
    if (!fileGiven && !file.isEmpty()) {
        command.append(file);
    }
    return command;
}
