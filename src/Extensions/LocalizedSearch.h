#pragma once

#include <QString>

// Search text matching as people expect of a search field: letter case and accents are ignored.
namespace LocalizedSearch {

// The text decomposed, without its combining marks, case-folded.
QString folded(const QString &text);

// Whether the search text occurs in the text, comparing folded forms. An empty search text occurs in
// every text.
bool standardContains(const QString &text, const QString &search);

} // namespace LocalizedSearch
