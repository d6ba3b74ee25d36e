#pragma once

#include <QScrollArea>

// The vertical scroll area of a screen's body: no frame, no horizontal scrolling, the thin scroll bar,
// and the content drawn over the popover's backdrop.
class ScreenScrollArea : public QScrollArea {
    Q_OBJECT

public:
    explicit ScreenScrollArea(QWidget *content, QWidget *parent = nullptr);
};
