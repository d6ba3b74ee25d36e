#include "DesktopReduceMotion.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString reducedMotionKey = QStringLiteral("reduced-motion");
const QString gnomeInterfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString enableAnimationsKey = QStringLiteral("enable-animations");
const QString kdeGlobals = QStringLiteral("kdeglobals");
} // namespace

DesktopReduceMotion::DesktopReduceMotion(QObject *parent)
    : QObject(parent)
    , m_portal({{appearanceGroup, reducedMotionKey}, {gnomeInterfaceGroup, enableAnimationsKey}}) {
    connect(&m_portal, &DesktopSettingsPortal::settingRead, this,
            [this](const QString &group, const QString &key, const QVariant &value) {
                if (group == appearanceGroup && key == reducedMotionKey)
                    update(m_reducedMotion, fromReducedMotion(value));
                else if (group == gnomeInterfaceGroup && key == enableAnimationsKey)
                    update(m_enableAnimations, fromEnableAnimations(value));
            });
    // KDE writes the file anew and renames it over the old one: the folder tells of that.
    connect(&m_kdeGlobalsWatch, &QFileSystemWatcher::directoryChanged, this,
            &DesktopReduceMotion::readKdeGlobals);
    connect(&m_kdeGlobalsWatch, &QFileSystemWatcher::fileChanged, this, &DesktopReduceMotion::readKdeGlobals);
}

DesktopReduceMotion &DesktopReduceMotion::shared() {
    // Never destroyed: it lives for the whole run.
    static DesktopReduceMotion *const instance = [] {
        auto *setting = new DesktopReduceMotion;
        setting->start();
        return setting;
    }();
    return *instance;
}

void DesktopReduceMotion::start() {
    if (m_started)
        return;
    m_started = true;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (QDir(folder).exists())
        m_kdeGlobalsWatch.addPath(folder);
    readKdeGlobals();
    m_portal.start();
}

bool DesktopReduceMotion::isOn() const {
    return m_reducedMotion.value_or(false) || m_enableAnimations.value_or(false) ||
           m_kdeGlobals.value_or(false);
}

std::optional<bool> DesktopReduceMotion::fromReducedMotion(const QVariant &value) {
    bool isNumber = false;
    const uint number = DesktopSettingsPortal::unwrapped(value).toUInt(&isNumber);
    if (!isNumber)
        return std::nullopt;
    return number == 1;
}

std::optional<bool> DesktopReduceMotion::fromEnableAnimations(const QVariant &value) {
    const QVariant plain = DesktopSettingsPortal::unwrapped(value);
    if (plain.metaType() != QMetaType::fromType<bool>())
        return std::nullopt;
    return !plain.toBool();
}

std::optional<bool> DesktopReduceMotion::fromKdeGlobals(const QByteArray &text) {
    bool inKdeGroup = false;
    for (const QByteArray &rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            inKdeGroup = line == "[KDE]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inKdeGroup || equals < 0)
            continue;
        QByteArray key = line.left(equals).trimmed();
        // Options such as [$i] (immutable) follow the key's name.
        if (const qsizetype option = key.indexOf('['); option >= 0)
            key.truncate(option);
        if (key != "AnimationDurationFactor")
            continue;
        bool isNumber = false;
        const double factor = line.mid(equals + 1).trimmed().toDouble(&isNumber);
        if (!isNumber)
            return std::nullopt;
        return factor == 0;
    }
    return std::nullopt;
}

void DesktopReduceMotion::readKdeGlobals() {
    // The user's file first, then the system's defaults.
    const QStringList files = QStandardPaths::locateAll(QStandardPaths::GenericConfigLocation, kdeGlobals);
    std::optional<bool> found;
    for (const QString &path : files) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && (found = fromKdeGlobals(file.read(1 << 20))))
            break;
    }
    const QString userFile =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(kdeGlobals);
    if (QFile::exists(userFile) && !m_kdeGlobalsWatch.files().contains(userFile))
        m_kdeGlobalsWatch.addPath(userFile);
    update(m_kdeGlobals, found);
}

void DesktopReduceMotion::update(std::optional<bool> &source, std::optional<bool> value) {
    const bool wasOn = isOn();
    source = value;
    if (isOn() != wasOn)
        Q_EMIT changed();
}
