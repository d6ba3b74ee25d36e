#pragma once

#include "DesktopColorScheme.h"
#include "KdeConfigWatcher.h"

#include <QObject>
#include <QStringList>

class KdeConfig;

// Whether the panels the tray sits on are dark or light, where the desktop tells it apart from the
// applications' colours: KDE Plasma's panels take theirs from the Plasma style (plasmarc's [Theme] name).
// A style with a colours file of its own (Breeze Dark's) has the panel in those, any other follows the
// desktop's colour scheme (kdeglobals); a global theme writes both among the defaults (kdedefaults/), which
// the user's own settings override. Panel and applications differ in global themes such as Breeze
// Twilight, whose light application colours (what the settings portal reports) sit beside a dark panel.
// Followed while the application runs; Unknown on other desktops.
class PanelColorScheme : public QObject {
    Q_OBJECT

public:
    using Scheme = DesktopColorScheme::Scheme;

    explicit PanelColorScheme(QObject *parent = nullptr);

    // Reads the configuration and follows its changes, in a Plasma session only.
    void start();
    Scheme scheme() const { return m_scheme; }

    // Plasma's panel scheme from KDE's configuration (plasmarc, kdeglobals) and the folders that hold
    // Plasma styles (plasma/desktoptheme/<name>/colors below them), first found wins.
    static Scheme readScheme(const KdeConfig &config, const QStringList &dataFolders);
    // Whether the desktop session is KDE Plasma's (XDG_CURRENT_DESKTOP).
    static bool isPlasmaSession();

Q_SIGNALS:
    void schemeChanged();

private:
    void reread();

    Scheme m_scheme = Scheme::Unknown;
    KdeConfigWatcher m_watcher;
};
