#pragma once

#include "Services/FaviconFinder.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUuid>

#include <optional>

// The icon cache: decoded site icons under normalised keys, kept in memory and as PNG files in the icon
// folder, loaded back at creation. All operations run on the GUI thread.
class FaviconService final : public QObject {
    Q_OBJECT

public:
    // The application's one instance over the default icon folder, created on first use.
    static FaviconService &shared();

    // A cache over the given folder, which is created when missing and loaded at once. Fetches use a
    // finder with the given settings.
    explicit FaviconService(const QString &storageDirectory,
                            const FaviconFinder::Settings &finderSettings = FaviconFinder::Settings(),
                            QObject *parent = nullptr);

    // Application Support + "/com.tolvin.app/favicons".
    static QString defaultStorageDirectory();

    // Lower-cases the key and replaces every "/" and every space by "_".
    static QString normalizedKey(const QString &rawKey);

    bool hasIconForEnv(const QString &name) const;
    bool hasIconForFolder(const QUuid &id) const;

    // Trims the address, puts "https://" in front unless it starts with "http://" or "https://", and
    // fetches the site's icon for the key, unless the key's icon already came from that address. Returns at
    // once; the outcome shows in icons, fetchError, isFetching and lastSuccessID.
    void fetchAndSet(const QString &urlString, const QString &rawKey);

    // Forgets the key's icon and address, deletes its file and rewrites the address index; the files are
    // changed when it returns.
    void removeIcon(const QString &rawKey);

    // Blocks until the files of every fetch ended so far are on disk. A fetch writes its icon file and the
    // address index in order on a thread of their own, so that a slow disk never holds up the GUI thread.
    void waitForPendingWrites();

    const QHash<QString, QImage> &icons() const { return m_icons; }
    const QHash<QString, QString> &sourceURLs() const { return m_sourceURLs; }
    bool isFetching() const { return m_isFetching; }
    std::optional<QString> fetchError() const { return m_fetchError; }
    void setFetchError(const std::optional<QString> &error);
    qint64 lastSuccessID() const { return m_lastSuccessID; }

Q_SIGNALS:
    void iconsChanged();
    void isFetchingChanged();
    void fetchErrorChanged();
    void lastSuccessIDChanged();

private:
    struct ScaledIcon {
        QByteArray png;
        QImage image;
    };

    // Decodes the bytes and redraws the image so that its longer side is at most maxSize, as PNG. Bytes
    // that do not decode come back unchanged; an empty result means PNG encoding failed.
    static QByteArray resizeImageData(const QByteArray &data, int maxSize);
    static std::optional<ScaledIcon> scaledIcon(const QByteArray &data);

    void finishFetch(FaviconFinder *finder, const std::optional<QString> &error);
    void storeIcon(const QString &key, const QString &address, const ScaledIcon &icon);
    void setFetching(bool fetching);
    void loadFromDisk();
    QByteArray encodedSourceURLs() const;
    QString sourceURLsPath() const;
    QString iconPath(const QString &key) const;

    QHash<QString, QImage> m_icons;
    bool m_isFetching = false;
    std::optional<QString> m_fetchError;
    qint64 m_lastSuccessID = 0;
    QHash<QString, QString> m_sourceURLs;
    const QString m_storageDirectory;
    const FaviconFinder::Settings m_finderSettings;
    QThreadPool m_diskQueue;
};
