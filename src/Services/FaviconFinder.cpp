/*
 * Finds and downloads a site's icons through a chain of asynchronous steps, where each step's
 * handler starts the next one. fetchCandidates gets the page and parses it off-thread. If the page
 * names no icon it falls back to tryFaviconIco, then to tryManifest, and finishCandidates hands
 * the result to the stored handler. download feeds the candidates one at a time through
 * downloadNext under one shared deadline. Every fetch goes through get, which caps bytes, time and
 * redirects, and every parse or decode goes through runOffThread, whose continuation returns to
 * this object's thread.
 */
#include "FaviconFinder.h"

#include "FaviconImage.h"
#include "FaviconPage.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

#include <memory>

namespace {

// One manager serves every finder of the thread: its network thread is made once, not per fetch.
QNetworkAccessManager &network() {
    thread_local QNetworkAccessManager *const manager = new QNetworkAccessManager;
    return *manager;
}

} // namespace

QThreadPool &FaviconFinder::workPool() {
    static QThreadPool *const pool = [] {
        auto *created = new QThreadPool;
        // Two threads: enough for icons, and they leave the cores to the GUI thread.
        created->setMaxThreadCount(2);
        // The HTML parser recurses when it frees deep trees.
        created->setStackSize(32 * 1024 * 1024);
        return created;
    }();
    return *pool;
}

FaviconFinder::FaviconFinder(const QUrl &pageUrl, const Settings &settings, QObject *parent)
    : QObject(parent)
    , m_pageUrl(pageUrl)
    , m_settings(settings) {}

void FaviconFinder::fetchCandidates(std::function<void(std::optional<QList<QUrl>>)> done) {
    m_candidatesDone = std::move(done);
    get(m_pageUrl, m_settings.maxPageBytes, true, QDeadlineTimer::Forever,
        [this](std::optional<Response> page) {
            // A failed page still leaves /favicon.ico to try. No manifest is known, so an empty
            // address is passed and the chain ends after that attempt.
            if (!page) {
                tryFaviconIco(m_pageUrl, QUrl());
                return;
            }
            // The page was fetched with keepPrefix, so a large page yields its first maxPageBytes.
            // Only the first maxParsedHtmlBytes of those are parsed: 256 KiB of 2 MiB with the
            // defaults.
            const QByteArray html = page->body.left(m_settings.maxParsedHtmlBytes);
            const QUrl documentUrl = page->url;
            runOffThread([html, documentUrl] { return FaviconPage::parse(html, documentUrl); },
                         [this, documentUrl](const FaviconPage &parsed) {
                             if (!parsed.iconUrls.isEmpty()) {
                                 finishCandidates(parsed.iconUrls);
                             } else {
                                 tryFaviconIco(documentUrl, parsed.manifestUrl);
                             }
                         });
        });
}

void FaviconFinder::tryFaviconIco(const QUrl &site, const QUrl &manifestUrl) {
    // Resolving an absolute path keeps only the scheme and host, so a page at /a/b/c yields
    // /favicon.ico at the root of the same host.
    const QUrl url = site.resolved(QUrl(QStringLiteral("/favicon.ico")));
    get(url, m_settings.maxImageBytes, false, QDeadlineTimer::Forever,
        [this, url, manifestUrl](std::optional<Response> icon) {
            if (!icon) {
                tryManifest(manifestUrl);
                return;
            }
            // Many sites answer every path with their page: only an image counts.
            runOffThread(
                [bytes = icon->body, maxSide = m_settings.maxImageSide, svgSize = m_settings.svgRenderSize] {
                    return FaviconImage::inspect(bytes, maxSide, svgSize).kind == FaviconImage::Kind::Image;
                },
                [this, url, manifestUrl](bool isImage) {
                    if (isImage) {
                        finishCandidates(QList<QUrl>{url});
                    } else {
                        tryManifest(manifestUrl);
                    }
                });
        });
}

void FaviconFinder::tryManifest(const QUrl &manifestUrl) {
    if (manifestUrl.isEmpty()) {
        finishCandidates(std::nullopt);
        return;
    }
    get(manifestUrl, m_settings.maxManifestBytes, false, QDeadlineTimer::Forever,
        [this](std::optional<Response> manifest) {
            if (!manifest) {
                finishCandidates(std::nullopt);
                return;
            }
            runOffThread([json = manifest->body,
                          url = manifest->url] { return FaviconPage::manifestIconUrls(json, url); },
                         [this](const QList<QUrl> &icons) {
                             finishCandidates(icons.isEmpty() ? std::nullopt : std::optional(icons));
                         });
        });
}

void FaviconFinder::finishCandidates(const std::optional<QList<QUrl>> &candidates) {
    const auto done = std::exchange(m_candidatesDone, nullptr);
    // mid(0, n) keeps at most n addresses, so with 20 candidates and maxCandidates 16 the last 4
    // are dropped.
    done(candidates ? std::optional(candidates->mid(0, m_settings.maxCandidates)) : std::nullopt);
}

void FaviconFinder::download(const QList<QUrl> &candidates, std::function<void(QList<Icon>)> done) {
    m_queue = candidates;
    m_downloaded.clear();
    m_downloadDone = std::move(done);
    m_downloadDeadline = QDeadlineTimer(m_settings.downloadTimeoutMs);
    downloadNext();
}

void FaviconFinder::downloadNext() {
    if (m_queue.isEmpty() || m_downloadDeadline.hasExpired()) {
        const auto done = std::exchange(m_downloadDone, nullptr);
        done(std::exchange(m_downloaded, {}));
        return;
    }
    const QUrl url = m_queue.takeFirst();
    get(url, m_settings.maxImageBytes, false, m_downloadDeadline, [this, url](std::optional<Response> file) {
        if (!file) {
            downloadNext();
            return;
        }
        runOffThread(
            [bytes = file->body, maxSide = m_settings.maxImageSide, svgSize = m_settings.svgRenderSize] {
                return FaviconImage::inspect(bytes, maxSide, svgSize);
            },
            [this, url](const FaviconImage &image) {
                // NotAnImage is kept with empty bytes, so the caller can tell a file that
                // downloaded but did not decode. Only TooLarge is dropped here, along with failed
                // downloads.
                if (image.kind != FaviconImage::Kind::TooLarge) {
                    m_downloaded.append(Icon{url, image.bytes, image.size});
                }
                downloadNext();
            });
    });
}

std::optional<FaviconFinder::Icon> FaviconFinder::largest(const QList<Icon> &icons) {
    std::optional<Icon> chosen;
    // Starting below zero lets the first icon win even without an image, so any non-empty list
    // gives a result. With areas 0, 256, 256 the third is chosen.
    qint64 chosenArea = -1;
    for (const Icon &icon : icons) {
        const qint64 area = icon.hasImage() ? qint64(icon.imageSize.width()) * icon.imageSize.height() : 0;
        if (area >= chosenArea) {
            chosen = icon;
            chosenArea = area;
        }
    }
    return chosen;
}

void FaviconFinder::get(const QUrl &url, qint64 maxBytes, bool keepPrefix, const QDeadlineTimer &deadline,
                        ResponseHandler done) {
    if (!FaviconPage::isWebUrl(url)) {
        // Queued, so done runs after get has returned, as it would for a network answer, never
        // inside the caller's own call.
        QMetaObject::invokeMethod(
            this, [done] { done(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    // Each redirect then waits for the redirected handler below, which allows it only for http and
    // https targets.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setMaximumRedirectsAllowed(m_settings.maxRedirects);
    // This is an idle limit: the request fails when no data moves for this long. The timer below
    // bounds the whole request.
    request.setTransferTimeout(m_settings.connectTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QByteArray("Mozilla/5.0 (X11; Linux x86_64) Tolvin/" TOLVIN_VERSION));
    QNetworkReply *reply = network().get(request);
    reply->setParent(this); // a finder that goes away takes its requests with it
    reply->setReadBufferSize(64 * 1024);

    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    qint64 timeout = m_settings.requestTimeoutMs;
    if (!deadline.isForever()) {
        // A download deadline can only shorten the time. With 10000 ms per request and 3000 ms
        // left, the timer gets 3000 ms.
        timeout = std::min(timeout, deadline.remainingTime());
    }
    timer->start(std::chrono::milliseconds(timeout));

    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &target) {
        if (FaviconPage::isWebUrl(target)) {
            Q_EMIT reply->redirectAllowed();
        } else {
            reply->abort();
        }
    });
    auto body = std::make_shared<QByteArray>();
    auto truncated = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes, keepPrefix] {
        // An announced size over the cap fails before any body arrives. A missing Content-Length
        // reads as 0 and passes, leaving the cap to readyRead. With keepPrefix the prefix is
        // wanted, so there is no early abort.
        if (!keepPrefix && reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > maxBytes) {
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, reply, [reply, body, truncated, maxBytes] {
        // Reads at most one byte past the cap, just enough to notice an overflow. With maxBytes 10
        // and 8 held, up to 3 bytes are read; 11 bytes in total means truncate to 10, mark
        // truncated and abort.
        body->append(reply->read(maxBytes + 1 - body->size()));
        if (body->size() > maxBytes) {
            body->truncate(maxBytes);
            *truncated = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [reply, body, truncated, keepPrefix, done] {
        reply->deleteLater();
        // A reply aborted before any headers has no status and reads as 0, which fails the range
        // check.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool complete = reply->error() == QNetworkReply::NoError && !*truncated;
        // A truncated body also carries the abort error, so it is accepted only when the caller
        // asked for a prefix, and then only with a 2xx status.
        if (status >= 200 && status < 300 && (complete || (*truncated && keepPrefix))) {
            done(Response{*body, reply->url()});
        } else {
            done(std::nullopt);
        }
    });
}

template <typename Work, typename Then> void FaviconFinder::runOffThread(Work work, Then then) {
    // The work runs in workPool, and the continuation takes this as its context, so then runs on
    // this object's thread.
    QtConcurrent::run(&FaviconFinder::workPool(), std::move(work)).then(this, std::move(then));
}
