#pragma once

#include <QPainterPath>
#include <QUrl>
#include <QWidget>

#include <functional>

class DropIndicatorView;

// The speech bubble that shows under the tray icon while a folder is dragged anywhere and takes its drop.
// It is a window outside the window manager's care: it never takes focus, never activates Tolvin, stays
// above normal windows and shows on every workspace. Outside its shape it is see-through and lets drops
// and clicks through.
class DropIndicatorPanel : public QWidget {
    Q_OBJECT

public:
    DropIndicatorPanel();

    static constexpr int width = 140;
    static constexpr int height = 104;
    static constexpr qreal arrowWidth = 14;
    static constexpr qreal arrowHeight = 8;
    static constexpr qreal cornerRadius = 14;

    // Called with the folder's URL when a folder is dropped on the bubble.
    std::function<void(const QUrl &)> onFolderDropped;

    DropIndicatorView *dropView() const { return m_dropView; }
    // True while the arrow points up (the bubble under its anchor), false when it had to go above.
    bool pointsUp() const { return m_pointsUp; }
    // The arrow tip's distance from the bubble's left edge.
    qreal arrowX() const { return m_arrowX; }

    // Shows the bubble centred under the anchor (global coordinates), its top 1 below the anchor's bottom
    // edge. It stays on the anchor's screen: at a screen edge it moves in and its arrow still points at
    // the anchor; where there is no room below, it goes above the anchor and points down.
    void showBelow(const QRect &anchor);
    // Hides the bubble. On X11 a drag's source, not the pointer, decides where the drag ends, and it may
    // not have seen the last moves yet when the button goes up: while a drag hovers the bubble, the bubble
    // stays until that drag is dropped or leaves.
    void orderOut();

    // The bubble's outline for a size: a rounded body with an arrow at the top (or the bottom) whose tip
    // is arrowX from the left edge (the centre unless the bubble was moved in at a screen edge).
    static QPainterPath shape(const QSizeF &size, bool pointsUp, qreal arrowX);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setArrow(bool pointsUp, qreal arrowX);

    DropIndicatorView *m_dropView;
    bool m_pointsUp = true;
    qreal m_arrowX = width / 2.0;
    bool m_hidesWhenTheDragEnds = false;
};
