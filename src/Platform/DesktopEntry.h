#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// An installed application's desktop entry (applications/<id>.desktop under the XDG data folders):
// what stands here for an application found by its bundle identifier.
struct DesktopEntry {
    QString path; // the entry file
    QString name;
    QString icon;
    QString exec; // the command line template, string escapes decoded

    // The entry of the application with that bundle identifier: its desktop ids are tried in turn,
    // each in the data folders by precedence ($XDG_DATA_HOME, then $XDG_DATA_DIRS). Nothing when the
    // identifier has no desktop ids or none is installed.
    static std::optional<DesktopEntry> forBundleIdentifier(const QString &bundleIdentifier);

    // Reads an entry file; nothing when it cannot be read, has no Exec, is Hidden, or its TryExec
    // program is not found.
    static std::optional<DesktopEntry> read(const QString &path);

    // Splits an Exec value into words by the desktop entry rules (blanks separate words; inside
    // double quotes a backslash escapes ", `, $ and \); nothing when a quote is left open.
    static std::optional<QStringList> splitExec(const QString &exec);

    // The program and its arguments that open the file: the Exec words with the field codes
    // expanded (%f %F %u %U the file, %i the icon, %c the name, %k the entry, %% a percent sign,
    // deprecated codes dropped); the file is appended when no code asks for it. An empty file starts
    // the application alone: its codes expand to nothing. Nothing when Exec gives no program.
    std::optional<QStringList> commandLine(const QString &file) const;
};
