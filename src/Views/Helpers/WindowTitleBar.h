#pragma once

#include <QWidget>

// The title bar of a window that draws its own frame, where the window system gives it none: the
// window's title and a close button, on the popover's dark backdrop. Dragging it moves the window
// through the compositor's interactive move.
class WindowTitleBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 30;

    explicit WindowTitleBar(QWidget *parent = nullptr);

    // Where the close button is, in the bar's coordinates.
    QRect closeButtonRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setCloseHovered(bool hovered);

    bool m_closePressed = false;
    bool m_closeHovered = false;
};
