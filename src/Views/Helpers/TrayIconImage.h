#pragma once

#include "Platform/DesktopColorScheme.h"

#include <QIcon>
#include <QPixmap>

// The tray icon's image, the "terminal.fill" symbol drawn to read on the panel it sits on: a dark glyph
// on a light panel, a light glyph on a dark panel, and, where the desktop states no colour scheme, a
// light face inside the dark outline and prompt, which reads on both.
namespace TrayIconImage {

using Scheme = DesktopColorScheme::Scheme;

QPixmap pixmap(int side, Scheme scheme);
// The image at the sizes trays ask for.
QIcon icon(Scheme scheme);

// The scheme of the application palette when the platform theme gave one (it then differs from the
// style's own palette); Unknown otherwise.
Scheme schemeOfPalette();

} // namespace TrayIconImage
