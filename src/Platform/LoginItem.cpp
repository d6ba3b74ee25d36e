/*
 * Manages the user's XDG autostart entry, with entryPath locating it for every function.
 * registerApp writes the entry through AtomicFile, with a quoted Exec path for the installed or
 * running program. isEnabled parses only the [Desktop Entry] group and decides whether the entry
 * would start the program. unregisterApp deletes the file.
 */
#include "LoginItem.h"

#include "AtomicFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Quotes a path for an Exec line: inside double quotes, `"`, "`", "$" and "\" take a backslash, and "%"
// is doubled because it introduces field codes.
QString quotedExecArgument(const QString &argument) {
    QString quoted;
    // For example, /opt/a$b%c becomes "/opt/a\$b%%c", with the surrounding double quotes added at
    // the end.
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
            quoted += u'\\';
        } else if (c == u'%') {
            quoted += u'%';
        }
        quoted += c;
    }
    return u'"' + quoted + u'"';
}

// The key/value lines of the [Desktop Entry] group.
QHash<QString, QString> desktopEntryGroup(const QByteArray &text) {
    QHash<QString, QString> values;
    bool inGroup = false;
    for (const QByteArray &rawLine : text.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        // Any group header changes the state, so keys from later groups never mix into [Desktop
        // Entry], even when they repeat its names.
        if (line.startsWith(u'[')) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Comments and lines with no key before "=" are skipped; a repeated key keeps its last
        // value, since insert replaces.
        if (inGroup && !line.startsWith(u'#') && equals > 0) {
            values.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
        }
    }
    return values;
}

// The program installed on the search path, which outlives any build tree the running one may come from;
// the running one when none is installed.
QString programToStart() {
    const QString installed = QStandardPaths::findExecutable(QStringLiteral("tolvin"));
    return installed.isEmpty() ? QCoreApplication::applicationFilePath() : installed;
}

} // namespace

namespace LoginItem {

QString entryPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/com.tolvin.app.desktop");
}

bool isEnabled() {
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    // Only the first 64 KiB are read, so a key past that point counts as absent.
    const QHash<QString, QString> entry = desktopEntryGroup(file.read(64 * 1024));
    // An absent Hidden or X-GNOME-Autostart-enabled key compares as an empty string, so the entry
    // still counts as enabled.
    return entry.value(QStringLiteral("Type")) == QLatin1String("Application") &&
           !entry.value(QStringLiteral("Exec")).isEmpty() &&
           entry.value(QStringLiteral("Hidden")) != QLatin1String("true") &&
           entry.value(QStringLiteral("X-GNOME-Autostart-enabled")) != QLatin1String("false");
}

bool registerApp(QString *error) {
    const QString path = entryPath();
    // mkpath also succeeds when the autostart folder already exists.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *error = QStringLiteral("cannot create the folder %1").arg(QFileInfo(path).absolutePath());
        return false;
    }
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Tolvin\n"
                                        "Exec=%1\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(quotedExecArgument(programToStart()));
    // AtomicFile::write gives an error text only on failure; no value means the entry was written.
    if (const std::optional<QString> failure = AtomicFile::write(path, text.toUtf8())) {
        *error = *failure;
        return false;
    }
    return true;
}

bool unregisterApp(QString *error) {
    QFile file(entryPath());
    // exists() follows links, so a dangling link reads as absent; the symbolic-link test still
    // lets remove() delete it.
    if (!QFileInfo::exists(file.fileName()) && !QFileInfo(file.fileName()).isSymLink()) {
        return true;
    }
    if (!file.remove()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace LoginItem
