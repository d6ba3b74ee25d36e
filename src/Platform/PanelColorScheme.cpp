/*
 * Decides whether Plasma's panels are dark or light and reports changes. The constructor connects
 * the watcher of plasmarc and kdeglobals to reread. start only watches in a Plasma session. reread
 * recomputes through readScheme and emits schemeChanged only when the result differs.
 */
#include "PanelColorScheme.h"

#include "KdeConfig.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString plasmaConfig = QStringLiteral("plasmarc");
const QString desktopConfig = QStringLiteral("kdeglobals");
// The panel's background in a KDE colours file.
const QString panelBackground = QStringLiteral("Colors:Window/BackgroundNormal");
// What Plasma uses where plasmarc names no style, and Breeze's window background where kdeglobals has none.
const QString defaultStyle = QStringLiteral("default");
const QColor breezeWindow(239, 240, 241);

} // namespace

PanelColorScheme::PanelColorScheme(QObject *parent)
    : QObject(parent)
    , m_watcher({plasmaConfig, desktopConfig}) {
    connect(&m_watcher, &KdeConfigWatcher::changed, this, &PanelColorScheme::reread);
}

bool PanelColorScheme::isPlasmaSession() {
    // For example, "ubuntu:KDE" splits into two names and matches; "kde" in any case also matches.
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'));
    return desktops.contains(QLatin1String("KDE"), Qt::CaseInsensitive);
}

PanelColorScheme::Scheme PanelColorScheme::readScheme(const KdeConfig &config,
                                                      const QStringList &dataFolders) {
    QString style = config.value(plasmaConfig, QStringLiteral("Theme/name")).value_or(QString());
    // A name that climbs out of the styles' folder names no style.
    if (style.isEmpty() || style.contains(QLatin1Char('/')) || style.startsWith(QLatin1Char('.')))
        style = defaultStyle;
    QColor panel;
    // The first data folder holding the style's colours file decides. If that file lacks a usable
    // panel background, the colour stays invalid and kdeglobals is tried next.
    for (const QString &folder : dataFolders) {
        const QString colors =
            QDir(folder).filePath(QStringLiteral("plasma/desktoptheme/%1/colors").arg(style));
        if (QFileInfo::exists(colors)) {
            panel = KdeConfig::toColor(KdeConfig::valueIn({colors}, panelBackground));
            break;
        }
    }
    if (!panel.isValid())
        panel = KdeConfig::toColor(config.value(desktopConfig, panelBackground));
    if (!panel.isValid())
        panel = breezeWindow;
    // Breeze's fallback (239, 240, 241) has lightness (241 + 239) / 2 = 240, so it gives Light.
    return panel.lightness() < 128 ? Scheme::Dark : Scheme::Light;
}

void PanelColorScheme::start() {
    if (!isPlasmaSession())
        return;
    m_watcher.start();
    reread();
}

void PanelColorScheme::reread() {
    const Scheme scheme =
        readScheme(KdeConfig(), QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation));
    // readScheme only returns Dark or Light, so the first reread after start always differs from
    // Unknown and emits.
    if (scheme == m_scheme)
        return;
    m_scheme = scheme;
    Q_EMIT schemeChanged();
}
