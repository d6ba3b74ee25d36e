#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// A row's context menu, opened as a right click opens it.
namespace RowMenu {

// Opens the menu and gives the titles of its items in order, "-" for a separator; empty when no menu
// opens.
QStringList open(QWidget *row);
// Runs the item of the open menu with the title and closes the menu; false when there is no such item.
bool choose(const QString &title);

} // namespace RowMenu
