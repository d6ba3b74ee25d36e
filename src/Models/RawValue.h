#pragma once

#include <QString>

#include <optional>

// Enumerations with string raw values specialise fromRaw<E>() beside their toRaw() overload.
template <typename Enum> std::optional<Enum> fromRaw(const QString &raw);
