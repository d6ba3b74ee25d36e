#pragma once

#include <QImage>
#include <QString>

// Pictures of the screens for a person to look at, written to the build folder's "screens" folder.
namespace ScreenImage {

// The popover as it shows: its backdrop over a light and a dark stripe of desktop.
QImage onDesktop(const QImage &popover);

// Writes the popover on its desktop to screens/<name>.png; false when the file cannot be written.
bool save(const QImage &popover, const QString &name);

} // namespace ScreenImage
