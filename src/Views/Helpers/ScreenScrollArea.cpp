#include "ScreenScrollArea.h"

#include "ThinScrollBar.h"

#include <QScrollBar>

ScreenScrollArea::ScreenScrollArea(QWidget *content, QWidget *parent)
    : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ThinScrollBar::apply(verticalScrollBar());
    setWidgetResizable(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setWidget(content);
    // setWidget() turns the content's fill on.
    content->setAutoFillBackground(false);
}
