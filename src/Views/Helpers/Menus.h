#pragma once

#include <QFont>
#include <QString>

// The menus the popover opens and the tray icon's menu.
namespace Menus {

// Gives every menu of the application the popover's dark palette: ours, and the ones Qt makes itself (a
// text field's edit menu). A menu is a window of its own and takes no palette from the widget it opens
// from, and its symbols are tinted for the dark popover.
void useDarkPalette();

// The text of a menu item, in the menu's font, shown as it is (a single "&" would mark the next letter as
// a shortcut) and cut with an ellipsis where it is too long for the popover's width.
QString itemText(const QString &text, const QFont &font);

} // namespace Menus
