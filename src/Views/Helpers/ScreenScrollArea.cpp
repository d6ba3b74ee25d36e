#include "ScreenScrollArea.h"

ScreenScrollArea::ScreenScrollArea(QWidget *content, QWidget *parent)
    : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setWidget(content);
    // setWidget() turns the content's fill on.
    content->setAutoFillBackground(false);
}
