#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QSize>
#include <QThreadPool>
#include <QUrl>

#include <functional>
#include <optional>

// Finds and downloads a web site's icons. Candidates come from the page's HTML link elements, else the
// site's "/favicon.ico", else the web app manifest's icons; the first source that yields any wins. The
// network work runs in Qt's network thread and parsing and decoding in a worker pool, so the calling
// (GUI) thread never waits; results come back to it through the handlers.
class FaviconFinder final : public QObject {
    Q_OBJECT

public:
    // Everything fetched is untrusted: every request has time-outs and a byte cap.
    struct Settings {
        int connectTimeoutMs = 5000;   // longest time without any byte moving, connecting included
        int requestTimeoutMs = 10000;  // longest time for one request
        int downloadTimeoutMs = 30000; // longest time for all candidate downloads together
        qint64 maxPageBytes = 2 * 1024 * 1024;
        qint64 maxManifestBytes = 2 * 1024 * 1024;
        qint64 maxImageBytes = 2 * 1024 * 1024;
        qsizetype maxParsedHtmlBytes = 256 * 1024; // the HTML parser's time grows fast with nesting
        int maxRedirects = 5;
        int maxCandidates = 16;
        int maxImageSide = 4096;
        int svgRenderSize = 128;
    };

    struct Icon {
        QUrl url;
        QByteArray imageBytes; // empty when the download did not decode as an image
        QSize imageSize;
        bool hasImage() const { return !imageBytes.isEmpty(); }
    };

    FaviconFinder(const QUrl &pageUrl, const Settings &settings, QObject *parent = nullptr);

    // Gives the candidate icon addresses, at most maxCandidates, or nothing when no source yields any.
    void fetchCandidates(std::function<void(std::optional<QList<QUrl>>)> done);

    // Downloads the candidates one after another. Candidates that fail, are too large or time out are left
    // out; one that downloads but does not decode comes back without image.
    void download(const QList<QUrl> &candidates, std::function<void(QList<Icon>)> done);

    // Where parsing and decoding of what the network gave run, apart from the global pool so that slow
    // untrusted input holds up no other work.
    static QThreadPool &workPool();

    // The icon with the largest width times height (no image counts as 0), the later one on a tie.
    static std::optional<Icon> largest(const QList<Icon> &icons);

private:
    struct Response {
        QByteArray body;
        QUrl url; // after redirects
    };
    using ResponseHandler = std::function<void(std::optional<Response>)>;

    // A GET of an http or https address. Bodies over maxBytes fail, unless keepPrefix: then the first
    // maxBytes are the answer.
    void get(const QUrl &url, qint64 maxBytes, bool keepPrefix, const QDeadlineTimer &deadline,
             ResponseHandler done);
    template <typename Work, typename Then> void runOffThread(Work work, Then then);

    void tryFaviconIco(const QUrl &site, const QUrl &manifestUrl);
    void tryManifest(const QUrl &manifestUrl);
    void finishCandidates(const std::optional<QList<QUrl>> &candidates);
    void downloadNext();

    const QUrl m_pageUrl;
    const Settings m_settings;
    std::function<void(std::optional<QList<QUrl>>)> m_candidatesDone;
    QList<QUrl> m_queue;
    QList<Icon> m_downloaded;
    QDeadlineTimer m_downloadDeadline;
    std::function<void(QList<Icon>)> m_downloadDone;
};
