/*
 * Styles a vertical scroll bar through a style sheet: 6 pixels wide, a rounded translucent handle
 * at least 24 pixels tall, no arrow lines, transparent pages.
 */
#include "ThinScrollBar.h"

#include <QScrollBar>

namespace ThinScrollBar {

void apply(QScrollBar *bar) {
    bar->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 6px; margin: 2px 0 2px 0; }"
        "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 70); border-radius: 3px; min-height: "
        "24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
}

} // namespace ThinScrollBar
