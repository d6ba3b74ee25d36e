#pragma once

#include "DesktopColorScheme.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

// Whether KDE Plasma's panels are dark or light. They take their colours from the Plasma style
// (plasmarc's [Theme] name): a style with a colours file of its own (Breeze Dark's) has the panel in those,
// any other follows the desktop's colour scheme (kdeglobals). A global theme writes both among the
// defaults (kdedefaults/), which the user's own settings override. The two differ in global themes such as
// Breeze Twilight, whose light application colours (what the settings portal reports) sit beside a dark
// panel. Followed while the application runs; Unknown outside a Plasma session.
class PlasmaPanelScheme : public QObject {
    Q_OBJECT

public:
    using Scheme = DesktopColorScheme::Scheme;

    explicit PlasmaPanelScheme(QObject *parent = nullptr);

    // Reads the configuration and follows its changes, in a Plasma session only.
    void start();
    Scheme scheme() const { return m_scheme; }

    // The panel's scheme for a configuration folder (plasmarc, kdeglobals, kdedefaults/) and the folders that
    // hold Plasma styles (plasma/desktoptheme/<name>/colors below them), first found wins.
    static Scheme readScheme(const QString &configFolder, const QStringList &dataFolders);
    // Whether the desktop session is KDE Plasma's (XDG_CURRENT_DESKTOP).
    static bool isPlasmaSession();

Q_SIGNALS:
    void schemeChanged();

private:
    void reread();
    void watchFiles();

    Scheme m_scheme = Scheme::Unknown;
    QFileSystemWatcher m_watcher;
};
