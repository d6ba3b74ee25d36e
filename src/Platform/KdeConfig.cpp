#include "KdeConfig.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

const QString defaultsFolder = QStringLiteral("kdedefaults");
// Configuration files are small: a larger one is read this far.
constexpr qint64 largestFile = 1 << 20;

// What one file says of a key.
struct Entry {
    bool isSet = false; // the file sets the key (or deletes it: no value)
    std::optional<QString> value;
    bool isImmutable = false; // less important files' say is final
};

// The group a header line names ("A/B" for [A][B]) and whether [$i] ends it; none when malformed.
std::optional<QString> headerGroup(const QByteArray &line, bool &immutable) {
    QStringList names;
    immutable = false;
    for (qsizetype at = 0; at < line.size();) {
        const qsizetype end = line.indexOf(']', at);
        if (line[at] != '[' || end < 0)
            return std::nullopt;
        const QByteArray name = line.mid(at + 1, end - at - 1);
        at = end + 1;
        if (name == "$i" && at == line.size() && !names.isEmpty())
            immutable = true;
        else
            names.append(QString::fromUtf8(name));
    }
    return names.join(QLatin1Char('/'));
}

// \s \t \n \r \\ as KDE writes them; others (\, and \; in lists) stay as written.
QString unescaped(const QByteArray &value) {
    static const QByteArray codes = "stnr\\";
    static const QByteArray characters = " \t\n\r\\";
    QByteArray text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const qsizetype code = value[i] == '\\' && i + 1 < value.size() ? codes.indexOf(value[i + 1]) : -1;
        if (code < 0) {
            text += value[i];
            continue;
        }
        text += characters[code];
        ++i;
    }
    return QString::fromUtf8(text);
}

Entry entryIn(const QByteArray &text, const QString &group, const QString &key) {
    Entry entry;
    bool fileImmutable = false;
    bool groupImmutable = false;
    bool seenHeader = false;
    std::optional<QString> current = QString(); // none after a malformed header
    for (const QByteArray &rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            if (!seenHeader && line == "[$i]") {
                fileImmutable = true;
                continue;
            }
            seenHeader = true;
            bool immutable = false;
            current = headerGroup(line, immutable);
            groupImmutable = groupImmutable || (immutable && current == group);
            continue;
        }
        if (current != group)
            continue;
        // Key[locale][$options]=value, or Key[$d] without a value.
        const qsizetype equals = line.indexOf('=');
        const QByteArray name = (equals < 0 ? line : line.left(equals)).trimmed();
        const qsizetype optionsAt = name.indexOf('[');
        if (QString::fromUtf8(optionsAt < 0 ? name : name.left(optionsAt).trimmed()) != key)
            continue;
        QByteArray flags;
        bool localised = false;
        for (const QByteArray &option : (optionsAt < 0 ? QByteArray() : name.mid(optionsAt)).split('[')) {
            if (option.isEmpty())
                continue;
            if (option.startsWith('$') && option.endsWith(']'))
                flags += option.mid(1, option.size() - 2);
            else
                localised = true; // a locale, or malformed
        }
        const bool deleted = flags.contains('d');
        if (localised || (equals < 0 && !deleted) || entry.isImmutable)
            continue;
        entry.isSet = true;
        entry.value = deleted ? std::nullopt : std::optional(unescaped(line.mid(equals + 1).trimmed()));
        entry.isImmutable = flags.contains('i');
    }
    entry.isImmutable = entry.isImmutable || groupImmutable || fileImmutable;
    return entry;
}

} // namespace

KdeConfig::KdeConfig()
    : KdeConfig(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {}

KdeConfig::KdeConfig(const QString &userFolder, const QStringList &systemFolders)
    : m_folders{userFolder, QDir(userFolder).filePath(defaultsFolder)} {
    // Plasma's session names kdedefaults/ among the system's folders too, and the standard locations
    // start with the user's.
    for (const QString &folder : systemFolders) {
        if (!m_folders.contains(folder))
            m_folders.append(folder);
    }
}

std::optional<QString> KdeConfig::value(const QString &fileName, const QString &groupKey) const {
    QStringList files;
    for (const QString &folder : m_folders)
        files.append(QDir(folder).filePath(fileName));
    return valueIn(files, groupKey);
}

std::optional<QString> KdeConfig::valueIn(const QStringList &files, const QString &groupKey) {
    const qsizetype slash = groupKey.lastIndexOf(QLatin1Char('/'));
    const QString group = slash < 0 ? QString() : groupKey.left(slash);
    const QString key = groupKey.mid(slash + 1);
    std::optional<QString> value;
    // As KDE reads them: the least important file first, each more important one overriding it, until an
    // immutable key.
    for (auto path = files.crbegin(); path != files.crend(); ++path) {
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const Entry entry = entryIn(file.read(largestFile), group, key);
        if (entry.isSet)
            value = entry.value;
        if (entry.isImmutable)
            break;
    }
    return value;
}

QColor KdeConfig::toColor(const std::optional<QString> &value) {
    if (!value)
        return {};
    const QStringList parts = value->split(QLatin1Char(','));
    if (parts.size() != 3 && parts.size() != 4)
        return QColor::fromString(value->trimmed());
    int channels[4] = {0, 0, 0, 255};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool isNumber = false;
        channels[i] = parts[i].trimmed().toInt(&isNumber);
        if (!isNumber || channels[i] < 0 || channels[i] > 255)
            return {};
    }
    return QColor(channels[0], channels[1], channels[2], channels[3]);
}
