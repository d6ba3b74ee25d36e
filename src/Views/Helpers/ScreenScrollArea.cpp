#include "ScreenScrollArea.h"

#include "ThinScrollBar.h"

#include <QScrollBar>

ScreenScrollArea::ScreenScrollArea(QWidget *content, QWidget *parent)
    : QScrollArea(parent)
    , m_overlayBar(new QScrollBar(Qt::Vertical, this)) {
    setFrameShape(QFrame::NoFrame);
    // The area draws no focus of its own: Tab goes from field to field, never to the area around them.
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area's own bar keeps scrolling (and takes the wheel) but never takes room from the viewport;
    // the overlay bar mirrors it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ThinScrollBar::apply(m_overlayBar);
    m_overlayBar->hide();
    QScrollBar *own = verticalScrollBar();
    connect(own, &QScrollBar::rangeChanged, this, &ScreenScrollArea::followScrolling);
    connect(own, &QScrollBar::valueChanged, m_overlayBar, &QScrollBar::setValue);
    connect(m_overlayBar, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
    setWidgetResizable(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setWidget(content);
    // setWidget() turns the content's fill on.
    content->setAutoFillBackground(false);
}

void ScreenScrollArea::resizeEvent(QResizeEvent *event) {
    QScrollArea::resizeEvent(event);
    const int width = m_overlayBar->sizeHint().width();
    m_overlayBar->setGeometry(viewport()->geometry().right() + 1 - width, viewport()->geometry().top(), width,
                              viewport()->height());
    followScrolling();
}

void ScreenScrollArea::followScrolling() {
    const QScrollBar *own = verticalScrollBar();
    m_overlayBar->setRange(own->minimum(), own->maximum());
    m_overlayBar->setPageStep(own->pageStep());
    m_overlayBar->setSingleStep(own->singleStep());
    m_overlayBar->setValue(own->value());
    m_overlayBar->setVisible(own->maximum() > own->minimum());
    m_overlayBar->raise();
}
