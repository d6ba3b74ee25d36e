/*
 * Opens a row's context menu by sending it a mouse-reason QContextMenuEvent, then reads or runs
 * the items of whatever QMenu is the active popup.
 */
#include "RowMenu.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>

namespace RowMenu {

QStringList open(QWidget *row) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), QPoint(10, 10));
    QCoreApplication::sendEvent(row, &event);
    const auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QStringList titles;
    if (!menu)
        return titles;
    for (const QAction *item : menu->actions())
        titles.append(item->isSeparator() ? QStringLiteral("-") : item->text());
    return titles;
}

bool choose(const QString &title) {
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu)
        return false;
    for (QAction *item : menu->actions()) {
        // Titles are compared exactly, including any & mnemonic markers, and the first match wins.
        if (item->text() == title) {
            item->trigger();
            menu->close();
            return true;
        }
    }
    return false;
}

} // namespace RowMenu
