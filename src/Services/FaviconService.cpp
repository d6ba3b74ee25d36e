/*
 * Keeps the app's icons by key: in memory as images, and on disk as PNG files in one folder with a
 * JSON index of each icon's source address. The constructor loads both from disk. fetchAndSet runs
 * a FaviconFinder, scales the chosen image to at most 128 pixels off the GUI thread, and hands it
 * to storeIcon. storeIcon updates memory at once and queues the file writes on a one-thread pool,
 * so writes happen in the order queued; removeIcon and quitting wait for them.
 */
#include "FaviconService.h"

#include "Models/UuidString.h"
#include "Platform/AtomicFile.h"
#include "Platform/Console.h"
#include "Platform/PlatformPaths.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent>

#include <algorithm>

namespace {

const QString sourceURLsFileName = QStringLiteral("_source_urls.json");
const QString iconSuffix = QStringLiteral(".png");

bool needsEscape(QChar c) {
    return c == u'%' || c.unicode() < 0x20 || c.unicode() == 0x7f;
}

// Keys become file names. After normalisation a key holds no "/", so it names a file inside the icon
// folder, unless it holds a NUL, which would cut the path short. "%" and control characters are therefore
// written as %XX; the mapping is undone when the folder is loaded.
QString fileNameForKey(const QString &key) {
    QString name;
    name.reserve(key.size() + iconSuffix.size());
    for (const QChar c : key) {
        if (needsEscape(c)) {
            // Escapes use two upper-case hex digits: "%" becomes "%25" and the character 0x01
            // becomes "%01", both undone by keyForBaseName.
            name += u'%' + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
        } else {
            name += c;
        }
    }
    return name + iconSuffix;
}

int hexValue(QChar c) {
    const QString digits = QStringLiteral("0123456789ABCDEF");
    // Only upper-case digits are accepted, matching what fileNameForKey writes; any other
    // character gives -1.
    return int(digits.indexOf(c));
}

QString keyForBaseName(const QString &baseName) {
    QString key;
    key.reserve(baseName.size());
    for (qsizetype i = 0; i < baseName.size(); ++i) {
        const int high =
            i + 2 < baseName.size() && baseName.at(i) == u'%' ? hexValue(baseName.at(i + 1)) : -1;
        const int low = high >= 0 ? hexValue(baseName.at(i + 2)) : -1;
        if (low >= 0) {
            key += QChar(high * 16 + low);
            i += 2;
        } else {
            key += baseName.at(i);
        }
    }
    return key;
}

QByteArray readWholeFile(const QString &path, bool *ok) {
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.readAll() : QByteArray();
}

// An icon or the index is replaced whole or not at all: a failed write leaves the older file.
bool writeWholeFile(const QString &path, const QByteArray &bytes) {
    if (const std::optional<QString> error = AtomicFile::write(path, bytes)) {
        Console::printLine("Failed to save icon: " + *error);
        return false;
    }
    return true;
}

} // namespace

FaviconService &FaviconService::shared() {
    // Never destroyed: it lives for the whole run, and finishes its file work when the application quits.
    static FaviconService *const instance = [] {
        auto *service = new FaviconService(defaultStorageDirectory());
        if (QCoreApplication *application = QCoreApplication::instance()) {
            connect(application, &QCoreApplication::aboutToQuit, service,
                    &FaviconService::waitForPendingWrites);
        }
        return service;
    }();
    return *instance;
}

FaviconService::FaviconService(const QString &storageDirectory, const FaviconFinder::Settings &finderSettings,
                               QObject *parent)
    : QObject(parent)
    , m_storageDirectory(storageDirectory)
    , m_finderSettings(finderSettings) {
    // One thread keeps icon and index writes in the order they were queued, so an older index
    // never overwrites a newer one.
    m_diskQueue.setMaxThreadCount(1);
    QDir().mkpath(m_storageDirectory);
    loadFromDisk();
}

QString FaviconService::defaultStorageDirectory() {
    return PlatformPaths::applicationSupportDirectory() + QStringLiteral("/com.tolvin.app/favicons");
}

QString FaviconService::normalizedKey(const QString &rawKey) {
    // For example, "My Site/Prod" becomes "my_site_prod". Different raw keys may therefore share
    // one normalised key.
    QString key = rawKey.toLower();
    key.replace(u'/', u'_');
    key.replace(u' ', u'_');
    return key;
}

bool FaviconService::hasIconForEnv(const QString &name) const {
    return m_icons.contains(normalizedKey(QStringLiteral("env_") + name));
}

bool FaviconService::hasIconForFolder(const QUuid &id) const {
    return m_icons.contains(normalizedKey(QStringLiteral("folder_") + UuidString::format(id)));
}

void FaviconService::fetchAndSet(const QString &urlString, const QString &rawKey) {
    QString address = urlString.trimmed();
    if (!address.startsWith(QLatin1String("http://")) && !address.startsWith(QLatin1String("https://"))) {
        address.prepend(QLatin1String("https://"));
    }
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid()) {
        setFetchError(QStringLiteral("Invalid URL"));
        return;
    }
    const QString key = normalizedKey(rawKey);
    // The same address was already fetched for this key and its icon is in memory. No network work
    // is done, but lastSuccessID still advances and is signalled as after a real fetch.
    if (m_sourceURLs.contains(key) && m_sourceURLs.value(key) == address && m_icons.contains(key)) {
        ++m_lastSuccessID;
        Q_EMIT lastSuccessIDChanged();
        return;
    }

    setFetchError(std::nullopt);
    setFetching(true);
    // Parented to the service. finishFetch only schedules its deletion, because the finder's own
    // handler is still running at that point.
    auto *finder = new FaviconFinder(url, m_finderSettings, this);
    finder->fetchCandidates([this, finder, key, address](const std::optional<QList<QUrl>> &candidates) {
        if (!candidates) {
            finishFetch(finder, QStringLiteral("Could not fetch icon"));
            return;
        }
        finder->download(*candidates, [this, finder, key, address](const QList<FaviconFinder::Icon> &icons) {
            const std::optional<FaviconFinder::Icon> chosen = FaviconFinder::largest(icons);
            // Nothing here means no candidate came back at all. A candidate that downloaded but
            // did not decode gives hasImage false and a different message.
            if (!chosen) {
                finishFetch(finder, QStringLiteral("Could not fetch icon"));
                return;
            }
            if (!chosen->hasImage()) {
                finishFetch(finder, QStringLiteral("No icon found"));
                return;
            }
            // Decoding and scaling a downloaded image can take long: off the GUI thread.
            QtConcurrent::run(&FaviconFinder::workPool(), &FaviconService::scaledIcon, chosen->imageBytes)
                .then(this, [this, finder, key, address](const std::optional<ScaledIcon> &scaled) {
                    if (!scaled) {
                        finishFetch(finder, QStringLiteral("Failed to process icon"));
                        return;
                    }
                    storeIcon(key, address, *scaled);
                    finishFetch(finder, std::nullopt);
                });
        });
    });
}

void FaviconService::finishFetch(FaviconFinder *finder, const std::optional<QString> &error) {
    if (error) {
        setFetchError(error);
    }
    setFetching(false);
    finder->deleteLater();
}

void FaviconService::storeIcon(const QString &key, const QString &address, const ScaledIcon &icon) {
    m_icons.insert(key, icon.image);
    Q_EMIT iconsChanged();
    // The index is encoded now, with this address already in it, so the queued write carries the
    // state as of this call.
    m_sourceURLs.insert(key, address);
    // Written in order on a thread of their own, so that a slow disk never holds up the GUI thread.
    m_diskQueue.start(
        [path = iconPath(key), png = icon.png, indexPath = sourceURLsPath(), index = encodedSourceURLs()] {
            // The index names an icon's address only once its file holds that icon.
            if (writeWholeFile(path, png)) {
                writeWholeFile(indexPath, index);
            }
        });
    ++m_lastSuccessID;
    Q_EMIT lastSuccessIDChanged();
}

void FaviconService::setFetching(bool fetching) {
    if (m_isFetching != fetching) {
        m_isFetching = fetching;
        Q_EMIT isFetchingChanged();
    }
}

QByteArray FaviconService::resizeImageData(const QByteArray &data, int maxSize) {
    QImage image;
    if (!image.loadFromData(data)) {
        // Data that does not load is returned unchanged. scaledIcon then fails to load it as well
        // and gives nothing.
        return data;
    }
    // Never scales up. For 256 by 512 with maxSize 128, scale is min(1, 0.25, 0.5) = 0.25, giving
    // 64 by 128.
    const double scale =
        std::min({1.0, double(maxSize) / double(image.height()), double(maxSize) / double(image.width())});
    const QSize size(std::max(1, qRound(image.width() * scale)), std::max(1, qRound(image.height() * scale)));
    const QImage scaled = image.convertToFormat(QImage::Format_ARGB32)
                              .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!scaled.save(&buffer, "PNG")) {
        return {};
    }
    return png;
}

std::optional<FaviconService::ScaledIcon> FaviconService::scaledIcon(const QByteArray &data) {
    const QByteArray png = resizeImageData(data, 128);
    QImage image;
    // Decoding the PNG again gives an in-memory image that matches the bytes written to disk.
    if (png.isEmpty() || !image.loadFromData(png)) {
        return std::nullopt;
    }
    return ScaledIcon{png, image};
}

void FaviconService::removeIcon(const QString &rawKey) {
    const QString key = normalizedKey(rawKey);
    if (m_icons.remove(key)) {
        Q_EMIT iconsChanged();
    }
    m_sourceURLs.remove(key);
    // A pending write of this icon must not bring the file back.
    waitForPendingWrites();
    QFile::remove(iconPath(key));
    // Written on the calling thread after the queue has emptied, so no queued index write can
    // overtake it.
    writeWholeFile(sourceURLsPath(), encodedSourceURLs());
}

void FaviconService::setFetchError(const std::optional<QString> &error) {
    if (m_fetchError != error) {
        m_fetchError = error;
        Q_EMIT fetchErrorChanged();
    }
}

void FaviconService::loadFromDisk() {
    bool ok = false;
    const QByteArray index = readWholeFile(sourceURLsPath(), &ok);
    const QJsonDocument document = QJsonDocument::fromJson(index);
    // The index is taken whole or not at all: one non-string value discards every entry and leaves
    // the map as it was.
    if (ok && document.isObject()) {
        const QJsonObject object = document.object();
        QHash<QString, QString> urls;
        bool allStrings = true;
        for (auto it = object.begin(); it != object.end() && allStrings; ++it) {
            allStrings = it.value().isString();
            urls.insert(it.key(), it.value().toString());
        }
        if (allStrings) {
            m_sourceURLs = urls;
        }
    }

    const QDir folder(m_storageDirectory);
    if (!folder.exists()) {
        return;
    }
    const QStringList entries =
        folder.entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        // Every readable PNG in the folder becomes an icon, whether or not the index names an
        // address for it.
        if (!entry.endsWith(iconSuffix, Qt::CaseSensitive)) {
            continue;
        }
        const QByteArray bytes = readWholeFile(folder.filePath(entry), &ok);
        QImage image;
        if (ok && image.loadFromData(bytes)) {
            m_icons.insert(keyForBaseName(entry.chopped(iconSuffix.size())), image);
        }
    }
}

QByteArray FaviconService::encodedSourceURLs() const {
    QJsonObject index;
    for (auto it = m_sourceURLs.begin(); it != m_sourceURLs.end(); ++it) {
        index.insert(it.key(), it.value());
    }
    return QJsonDocument(index).toJson(QJsonDocument::Compact);
}

QString FaviconService::sourceURLsPath() const {
    return m_storageDirectory + u'/' + sourceURLsFileName;
}

void FaviconService::waitForPendingWrites() {
    m_diskQueue.waitForDone();
}

QString FaviconService::iconPath(const QString &key) const {
    return m_storageDirectory + u'/' + fileNameForKey(key);
}
