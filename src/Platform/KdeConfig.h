#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

// KDE's configuration files (kdeglobals, plasmarc, a Plasma style's colours), read as KDE reads them.
// A file of a name is looked up in a cascade of folders, the most important first: the user's
// configuration folder, its kdedefaults/ (where Plasma's global theme writes its defaults), then the
// system's configuration folders. The most important file that sets a key gives its value, unless a less
// important one made the key immutable: [$i] after the key, after its group's header, or alone on the
// file's first line. The format: [Group] headers ([Group][Sub] nested), Key=Value lines, options after the
// key (Key[$i]=), Key[$d] deleting a less important file's value, # comments, \s \t \n \r \\ escapes in
// values. Localised values (Key[de]=) are not read.
class KdeConfig {
public:
    // The cascade of the user's configuration folder and the system's (XDG_CONFIG_HOME, XDG_CONFIG_DIRS).
    KdeConfig();
    KdeConfig(const QString &userFolder, const QStringList &systemFolders);

    // The folders a file is looked up in, the most important first.
    const QStringList &folders() const { return m_folders; }
    // The folders the user's session writes: the user's own and its kdedefaults/.
    QStringList userFolders() const { return m_folders.mid(0, 2); }

    // A value by "Group/Key" ("Group/Sub/Key" in [Group][Sub]) in the cascade's files of that name.
    std::optional<QString> value(const QString &fileName, const QString &groupKey) const;

    // The same over the given files, the most important first (one file reads that file alone).
    static std::optional<QString> valueIn(const QStringList &files, const QString &groupKey);
    // A colour as KDE writes it: "r,g,b" or "r,g,b,a" (0 to 255 each), else a name such as #rrggbb.
    // Invalid for anything else or no value.
    static QColor toColor(const std::optional<QString> &value);

private:
    QStringList m_folders;
};
