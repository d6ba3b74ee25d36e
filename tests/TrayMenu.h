#pragma once

#include "StatusNotifierHost.h"

#include <QStringList>

// The application's menu as the panels that host its item read it, for the cases of every panel.
namespace TrayMenu {

// The labels of its entries in order, "-" for a separator.
QStringList labels(const StatusNotifierHost::Menu &menu);
// What a panel shows: GNOME Shell's leads with "Open Tolvin".
QStringList expectedLabels(StatusNotifierHost::Shell shell);
// The rows of a case that chooses each item that opens the popover: the panel's shell, the item's label
// and the screen the popover opens on (columns "shell", "label", "screen").
void addItemsThatOpenThePopover();

} // namespace TrayMenu
