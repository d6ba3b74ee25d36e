/*
 * A two-state run status written as "stopped" or "running"; fromRaw accepts only those exact
 * lower-case strings, and anything else reads as absent.
 */
#pragma once

#include "RawValue.h"

enum class RunStatus { Stopped, Running };

inline QString toRaw(RunStatus status) {
    return status == RunStatus::Running ? QStringLiteral("running") : QStringLiteral("stopped");
}

template <> inline std::optional<RunStatus> fromRaw<RunStatus>(const QString &raw) {
    if (raw == QLatin1String("stopped")) {
        return RunStatus::Stopped;
    }
    if (raw == QLatin1String("running")) {
        return RunStatus::Running;
    }
    return std::nullopt;
}
