#pragma once

#include <QString>

// Text put into zsh scripts and command lines.
namespace ShellQuoting {

// The text with a backslash before each character zsh interprets inside a double-quoted string
// (", $, ` and \), so that "<result>" stands for the text literally.
QString escapeInDoubleQuotes(const QString &text);

// A word of a command line: unchanged when it holds only characters the shell takes literally
// (letters, digits and _ - . / : + @ ,), else double-quoted with escapes.
QString quoteWord(const QString &word);

} // namespace ShellQuoting
