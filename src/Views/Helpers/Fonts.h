#pragma once

#include <QFont>

// The fonts of the popover: the application's font at a fixed pixel size.
namespace Fonts {

QFont system(qreal pixelSize, QFont::Weight weight = QFont::Normal);
QFont monospaced(qreal pixelSize);

} // namespace Fonts
