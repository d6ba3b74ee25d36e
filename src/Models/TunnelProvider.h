#pragma once

#include "RawValue.h"

#include <QHashFunctions>
#include <QList>
#include <QStringList>

// A tunnel client that shares a local port on the internet.
enum class TunnelProvider { Cloudflared, Tunnelmole };

// Every case, in declaration order.
const QList<TunnelProvider> &allTunnelProviders();

// "cloudflared", "tunnelmole".
QString toRaw(TunnelProvider provider);
template <> std::optional<TunnelProvider> fromRaw<TunnelProvider>(const QString &raw);

// The command looked up on the user's search path and started: "cloudflared", "tmole".
QString executableName(TunnelProvider provider);

// "Cloudflare Tunnel", "Tunnelmole".
QString displayName(TunnelProvider provider);

// The symbol shown beside the display name.
QString iconName(TunnelProvider provider);

// The client's arguments for sharing the local port (the executable itself not included).
QStringList buildArguments(TunnelProvider provider, qint64 port);

inline size_t qHash(TunnelProvider provider, size_t seed = 0) noexcept {
    return qHash(toRaw(provider), seed);
}
