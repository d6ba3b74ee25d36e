#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>

// Icon addresses named by a web page and by its web app manifest. Both inputs come from the network and
// are read as untrusted text; only http and https addresses are kept.
struct FaviconPage {
    // The link elements' icons (rel icon, shortcut icon, apple-touch-icon and -precomposed), in document
    // order, without repeats, resolved against the first base element or else the document's address.
    QList<QUrl> iconUrls;
    // The first link rel="manifest", resolved the same way; empty when the page names none.
    QUrl manifestUrl;

    static FaviconPage parse(const QByteArray &html, const QUrl &documentUrl);

    // The "src" of every entry of the manifest's "icons" array, resolved against the manifest's address.
    static QList<QUrl> manifestIconUrls(const QByteArray &json, const QUrl &manifestUrl);

    static bool isWebUrl(const QUrl &url);
};
