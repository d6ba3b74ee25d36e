/*
 * Counts paint events on any scroll bar whose own name, or an ancestor's name, matches the given
 * one, through an application-wide event filter that lasts as long as the object.
 */
#include "ScrollBarPaints.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>

ScrollBarPaints::ScrollBarPaints(const QString &list)
    : m_list(list) {
    qApp->installEventFilter(this);
}

ScrollBarPaints::~ScrollBarPaints() {
    qApp->removeEventFilter(this);
}

bool ScrollBarPaints::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Paint && qobject_cast<QScrollBar *>(watched)) {
        for (auto *widget = static_cast<QWidget *>(watched); widget; widget = widget->parentWidget()) {
            if (widget->objectName() == m_list)
                ++m_count;
        }
    }
    // Returning false lets each paint still reach the scroll bar.
    return false;
}
