#pragma once

#include <QString>

// The application's messages on standard output, one line each.
namespace Console {

void printLine(const QString &line);

} // namespace Console
