#pragma once

#include <QString>

// Text typed into the forms.
namespace FormText {

// The text without the blanks at either end: Unicode space separators and tabs. Line breaks stay.
QString trimmed(const QString &text);

// Whether the text holds something other than those blanks.
bool hasContent(const QString &text);

} // namespace FormText
