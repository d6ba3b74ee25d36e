#pragma once

#include <QString>

namespace SpacesAndTabs {

// The text without the spaces (every Unicode space separator) and tabs at both ends; line breaks are
// kept.
QString trimmed(const QString &text);

} // namespace SpacesAndTabs
