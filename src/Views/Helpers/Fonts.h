#pragma once

#include <QFont>

// The fonts of the popover: the application's font at a fixed pixel size.
//
// Text takes the same room whatever face the desktop chooses: a line of a size is lineHeight() high, with
// its baseline baselineOffset() below the line's top, so controls keep their sizes and texts of one row
// share their baseline in DejaVu Sans as in Noto Sans, Cantarell or Liberation Sans.
namespace Fonts {

QFont system(qreal pixelSize, QFont::Weight weight = QFont::Normal);
QFont monospaced(qreal pixelSize);

int lineHeight(qreal pixelSize);
int baselineOffset(qreal pixelSize);

} // namespace Fonts
