#pragma once

#include "TunnelProvider.h"

#include <QString>

#include <optional>

// The state of one environment's tunnel. Made only by the tunnel manager; an environment without a
// state counts as idle.
struct TunnelState {
    enum class Kind {
        Idle,       // no tunnel
        Connecting, // the client was started; its public URL has not appeared yet
        Active,     // the client printed its public URL
        Error,      // starting failed or the client ended without a URL
    };

    Kind kind = Kind::Idle;
    std::optional<TunnelProvider> provider; // Connecting and Active
    QString url;                            // Active: the public URL
    qint32 pid = 0;                         // Active: the id of the login shell running the client
    QString message;                        // Error: the text shown to the user

    static TunnelState idle() { return {}; }
    static TunnelState connecting(TunnelProvider provider) { return {Kind::Connecting, provider, {}, 0, {}}; }
    static TunnelState active(const QString &url, qint32 pid, TunnelProvider provider) {
        return {Kind::Active, provider, url, pid, {}};
    }
    static TunnelState error(const QString &message) { return {Kind::Error, std::nullopt, {}, 0, message}; }

    bool isActive() const { return kind == Kind::Active; }
    bool isConnecting() const { return kind == Kind::Connecting; }

    bool operator==(const TunnelState &) const = default;
};
