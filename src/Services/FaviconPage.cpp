/*
 * Reads untrusted HTML and manifest JSON for icon addresses. parse builds a gumbo tree, walks it
 * for base and link elements, and passes the collected hrefs to resolvedWebUrls. That function
 * resolves them, keeps only web addresses and drops repeats. manifestIconUrls sends the manifest's
 * src values through the same function.
 */
#include "FaviconPage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

#include <gumbo.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

QString attribute(const GumboElement &element, const char *name) {
    const GumboAttribute *found = gumbo_get_attribute(&element.attributes, name);
    return found == nullptr ? QString() : QString::fromUtf8(found->value).trimmed();
}

// Resolves the addresses against the base, drops what is not http or https, and keeps the first of repeats.
QList<QUrl> resolvedWebUrls(const QStringList &references, const QUrl &base) {
    QList<QUrl> urls;
    for (const QString &reference : references) {
        const QUrl url = base.resolved(QUrl(reference));
        if (FaviconPage::isWebUrl(url) && !urls.contains(url)) {
            urls.append(url);
        }
    }
    return urls;
}

} // namespace

FaviconPage FaviconPage::parse(const QByteArray &html, const QUrl &documentUrl) {
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    // The unique_ptr is declared after options, so it frees the tree while options, captured by
    // reference, still exists.
    const auto destroy = [&options](GumboOutput *output) { gumbo_destroy_output(&options, output); };
    const std::unique_ptr<GumboOutput, decltype(destroy)> output(
        gumbo_parse_with_options(&options, html.constData(), size_t(html.size())), destroy);

    QStringList icons;
    QString manifest;
    QUrl base = documentUrl;
    bool baseSeen = false;
    const QStringList iconRels = {QStringLiteral("icon"), QStringLiteral("apple-touch-icon"),
                                  QStringLiteral("apple-touch-icon-precomposed")};

    // Walked with an explicit stack: untrusted markup may nest arbitrarily deep.
    std::vector<const GumboNode *> pending = {output->document};
    while (!pending.empty()) {
        const GumboNode *node = pending.back();
        pending.pop_back();
        const GumboVector *children = nullptr;
        // Only the document and HTML-namespace elements are descended into. Children of svg or
        // math elements are never visited, so links inside them are ignored.
        if (node->type == GUMBO_NODE_DOCUMENT) {
            children = &node->v.document.children;
        } else if (node->type == GUMBO_NODE_ELEMENT &&
                   node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML) {
            const GumboElement &element = node->v.element;
            children = &element.children;
            const QString href = attribute(element, "href");
            // Only the first base with an href counts. If it resolves to something other than http
            // or https, the document's address stays the base, and later base elements are still
            // ignored.
            if (element.tag == GUMBO_TAG_BASE && !baseSeen && !href.isEmpty()) {
                baseSeen = true;
                const QUrl resolved = documentUrl.resolved(QUrl(href));
                if (isWebUrl(resolved)) {
                    base = resolved;
                }
            } else if (element.tag == GUMBO_TAG_LINK && !href.isEmpty()) {
                // rel is split into tokens on ASCII whitespace and lower-cased, so "Shortcut Icon"
                // gives "shortcut" and "icon" and matches.
                const QStringList rels =
                    attribute(element, "rel")
                        .toLower()
                        .split(QRegularExpression(QStringLiteral("[ \t\n\f\r]+")), Qt::SkipEmptyParts);
                if (std::any_of(iconRels.begin(), iconRels.end(),
                                [&](const QString &r) { return rels.contains(r); })) {
                    icons.append(href);
                } else if (rels.contains(QStringLiteral("manifest")) && manifest.isEmpty()) {
                    manifest = href;
                }
            }
        }
        if (children != nullptr) {
            // Children are pushed last to first so the first child is popped next: A, B, C go on
            // as C, B, A, which keeps icons in document order.
            for (unsigned int i = children->length; i > 0; --i) {
                pending.push_back(static_cast<const GumboNode *>(children->data[i - 1]));
            }
        }
    }

    FaviconPage page;
    page.iconUrls = resolvedWebUrls(icons, base);
    if (!manifest.isEmpty()) {
        const QList<QUrl> manifestUrls = resolvedWebUrls({manifest}, base);
        // value(0) gives an empty address when the manifest href is not a web address.
        page.manifestUrl = manifestUrls.value(0);
    }
    return page;
}

QList<QUrl> FaviconPage::manifestIconUrls(const QByteArray &json, const QUrl &manifestUrl) {
    QStringList sources;
    // Invalid JSON, a non-object root or a missing icons array all become an empty array, and so
    // an empty list.
    const QJsonArray icons = QJsonDocument::fromJson(json).object().value(QStringLiteral("icons")).toArray();
    for (const QJsonValue &icon : icons) {
        const QString source = icon.toObject().value(QStringLiteral("src")).toString().trimmed();
        if (!source.isEmpty()) {
            sources.append(source);
        }
    }
    return resolvedWebUrls(sources, manifestUrl);
}

bool FaviconPage::isWebUrl(const QUrl &url) {
    // The host check rejects addresses such as "http:foo" that have the scheme but no host.
    return url.isValid() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty();
}
