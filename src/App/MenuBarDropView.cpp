/*
 * Lays itself over the tray icon widget as a child, matches the icon's rect, follows its resizes
 * through an event filter, and paints only while a folder hovers.
 */
#include "MenuBarDropView.h"

#include "Views/Helpers/Colors.h"

#include <QEvent>
#include <QPainter>

MenuBarDropView::MenuBarDropView(QWidget *icon)
    : FolderDropView(icon) {
    setObjectName(QStringLiteral("menuBarDropView"));
    setGeometry(icon->rect());
    icon->installEventFilter(this);
    show();
}

bool MenuBarDropView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // Returning false lets the icon handle its own resize as usual.
    return false;
}

void MenuBarDropView::paintEvent(QPaintEvent *) {
    // Nothing is painted when no folder hovers, so the icon shows as usual.
    if (!isHovering())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), Colors::withOpacity(Colors::accent(), 0.25));
}
