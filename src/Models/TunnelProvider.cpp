/*
 * Describes each tunnel client through one table of raw value, executable, display name and icon,
 * and builds its command-line arguments for a local port. The table is indexed by the enum's
 * integer value, so its rows must follow the declaration order. allTunnelProviders and the switch
 * in buildArguments list the cases separately, so a new provider must be added there too.
 */
#include "TunnelProvider.h"

namespace {

struct TunnelProviderDescription {
    TunnelProvider provider;
    const char *raw;
    const char *executableName;
    const char *displayName;
    const char *iconName;
};

constexpr TunnelProviderDescription descriptions[] = {
    {TunnelProvider::Cloudflared, "cloudflared", "cloudflared", "Cloudflare Tunnel", "cloud.fill"},
    {TunnelProvider::Tunnelmole, "tunnelmole", "tmole", "Tunnelmole", "antenna.radiowaves.left.and.right"},
};

const TunnelProviderDescription &describe(TunnelProvider provider) {
    return descriptions[static_cast<int>(provider)];
}

} // namespace

const QList<TunnelProvider> &allTunnelProviders() {
    static const QList<TunnelProvider> all = {TunnelProvider::Cloudflared, TunnelProvider::Tunnelmole};
    return all;
}

QString toRaw(TunnelProvider provider) {
    return QString::fromLatin1(describe(provider).raw);
}

template <> std::optional<TunnelProvider> fromRaw<TunnelProvider>(const QString &raw) {
    for (const TunnelProviderDescription &description : descriptions) {
        if (raw == QLatin1String(description.raw)) {
            return description.provider;
        }
    }
    return std::nullopt;
}

QString executableName(TunnelProvider provider) {
    return QString::fromLatin1(describe(provider).executableName);
}

QString displayName(TunnelProvider provider) {
    return QString::fromLatin1(describe(provider).displayName);
}

QString iconName(TunnelProvider provider) {
    return QString::fromLatin1(describe(provider).iconName);
}

QStringList buildArguments(TunnelProvider provider, qint64 port) {
    switch (provider) {
    case TunnelProvider::Cloudflared:
        return {"tunnel", "--url", "http://localhost:" + QString::number(port)};
    case TunnelProvider::Tunnelmole:
        return {QString::number(port)};
    }
    // Reached only for a value that is neither enumerator.
    return {};
}
