#pragma once

#include <QScrollArea>

class QScrollBar;

// The vertical scroll area of a screen's body: no frame, no horizontal scrolling, and the content drawn
// over the popover's backdrop. Its thin scroll bar lies over the content's right edge rather than beside
// it, so the content keeps its width whether the bar shows or not.
class ScreenScrollArea : public QScrollArea {
    Q_OBJECT

public:
    explicit ScreenScrollArea(QWidget *content, QWidget *parent = nullptr);

    // The bar that shows while the content is taller than the area.
    QScrollBar *overlayBar() const { return m_overlayBar; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void followScrolling();

    QScrollBar *m_overlayBar;
};
