#pragma once

#include <QString>

class QMenu;
class QWidget;

// The menus the popover opens and the tray icon's menu.
namespace Menus {

// A menu in the popover's dark palette. A menu is a window of its own and takes no palette from its
// parent, and its symbols are tinted for the dark popover.
QMenu *create(QWidget *parent = nullptr);

// The text of a menu item shown as it is: a single "&" would mark the next letter as a shortcut.
QString itemText(const QString &text);

} // namespace Menus
