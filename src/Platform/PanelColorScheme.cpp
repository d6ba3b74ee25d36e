#include "PanelColorScheme.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString plasmaConfig = QStringLiteral("plasmarc");
const QString desktopConfig = QStringLiteral("kdeglobals");
const QString defaultsFolder = QStringLiteral("kdedefaults");
// The panel's background in a KDE colours file.
const QString panelBackground = QStringLiteral("Colors:Window/BackgroundNormal");
// What Plasma uses where plasmarc names no style, and Breeze's window background where kdeglobals has none.
const QString defaultStyle = QStringLiteral("default");
const QColor breezeWindow(239, 240, 241);

// "r,g,b" (QSettings splits it at the commas), or a colour name.
QColor colorValue(const QVariant &value) {
    const QStringList parts = value.toStringList();
    if (parts.size() >= 3) {
        bool ok[3] = {};
        const int red = parts[0].trimmed().toInt(&ok[0]);
        const int green = parts[1].trimmed().toInt(&ok[1]);
        const int blue = parts[2].trimmed().toInt(&ok[2]);
        return ok[0] && ok[1] && ok[2] ? QColor(red, green, blue) : QColor();
    }
    return QColor::fromString(value.toString());
}

QColor panelColorIn(const QString &colorsFile) {
    const QSettings colors(colorsFile, QSettings::IniFormat);
    return colorValue(colors.value(panelBackground));
}

// A value of a KDE configuration file: the user's own, else the one the global theme wrote among its
// defaults (kdedefaults, which Plasma's session puts among the configuration folders).
QVariant configValue(const QString &configFolder, const QString &file, const QString &key) {
    const QDir folder(configFolder);
    for (const QString &path :
         {folder.filePath(file), folder.filePath(defaultsFolder + QLatin1Char('/') + file)}) {
        const QSettings settings(path, QSettings::IniFormat);
        if (settings.contains(key))
            return settings.value(key);
    }
    return {};
}

} // namespace

PanelColorScheme::PanelColorScheme(QObject *parent)
    : QObject(parent) {
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &PanelColorScheme::reread);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &PanelColorScheme::reread);
}

bool PanelColorScheme::isPlasmaSession() {
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'));
    return desktops.contains(QLatin1String("KDE"), Qt::CaseInsensitive);
}

PanelColorScheme::Scheme PanelColorScheme::readScheme(const QString &configFolder,
                                                      const QStringList &dataFolders) {
    QString style = configValue(configFolder, plasmaConfig, QStringLiteral("Theme/name")).toString();
    // A name that climbs out of the styles' folder names no style.
    if (style.isEmpty() || style.contains(QLatin1Char('/')) || style.startsWith(QLatin1Char('.')))
        style = defaultStyle;
    QColor panel;
    for (const QString &folder : dataFolders) {
        const QString colors =
            QDir(folder).filePath(QStringLiteral("plasma/desktoptheme/%1/colors").arg(style));
        if (QFileInfo::exists(colors)) {
            panel = panelColorIn(colors);
            break;
        }
    }
    if (!panel.isValid())
        panel = colorValue(configValue(configFolder, desktopConfig, panelBackground));
    if (!panel.isValid())
        panel = breezeWindow;
    return panel.lightness() < 128 ? Scheme::Dark : Scheme::Light;
}

void PanelColorScheme::start() {
    if (!isPlasmaSession())
        return;
    // KDE's configuration files are replaced whole on every change: the folders are watched for that,
    // the files for writes in place.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    m_watcher.addPath(config);
    const QString defaults = QDir(config).filePath(defaultsFolder);
    if (QFileInfo::exists(defaults))
        m_watcher.addPath(defaults);
    reread();
}

void PanelColorScheme::reread() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    watchFiles();
    const Scheme scheme =
        readScheme(config, QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation));
    if (scheme == m_scheme)
        return;
    m_scheme = scheme;
    Q_EMIT schemeChanged();
}

void PanelColorScheme::watchFiles() {
    const QDir config(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    for (const QString &folder : {QString(), defaultsFolder + QLatin1Char('/')}) {
        for (const QString &name : {plasmaConfig, desktopConfig}) {
            const QString path = config.filePath(folder + name);
            if (QFileInfo::exists(path) && !m_watcher.files().contains(path))
                m_watcher.addPath(path);
        }
    }
}
