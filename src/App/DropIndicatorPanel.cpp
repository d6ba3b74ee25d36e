/*
 * Builds the floating drop bubble, a frameless, non-activating, always-on-top window that wraps a
 * DropIndicatorView and passes its folder drops on to onFolderDropped. showBelow() picks the
 * screen, the position and which side the arrow is on. setArrow() then clamps the arrow, moves the
 * view clear of it and masks the window to shape(). paintEvent() fills that same shape, so what is
 * drawn always matches the mask. orderOut() may put the hide off until the hovering drag drops or
 * leaves.
 */
#include "DropIndicatorPanel.h"

#include "DropIndicatorView.h"
#include "Views/BackgroundModifier.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QScreen>

DropIndicatorPanel::DropIndicatorPanel()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::BypassWindowManagerHint |
                           Qt::NoDropShadowWindowHint)
    , m_dropView(new DropIndicatorView(this)) {
    setObjectName(QStringLiteral("dropIndicatorPanel"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(width, height);
    // Gives the window its mask and the view its offset before the first show, with the tip at 70,
    // the centre of the 140-wide bubble.
    setArrow(true, width / 2.0);
    // The callback reads the panel's onFolderDropped when a drop happens, so it can be set after
    // construction; the guard skips it once the panel is gone.
    QPointer<DropIndicatorPanel> panel(this);
    m_dropView->onFolderDropped = [panel](const QUrl &url) {
        if (panel && panel->onFolderDropped)
            panel->onFolderDropped(url);
    };
    connect(m_dropView, &FolderDropView::hoveringChanged, this, [this](bool hovering) {
        // Completes a hide that orderOut() put off. The flag is cleared first, so a later hover
        // end cannot hide a bubble shown again.
        if (!hovering && m_hidesWhenTheDragEnds) {
            m_hidesWhenTheDragEnds = false;
            hide();
        }
    });
}

void DropIndicatorPanel::orderOut() {
    if (m_dropView->isHovering()) {
        // The hoveringChanged handler in the constructor hides the bubble once this drag drops or
        // leaves.
        m_hidesWhenTheDragEnds = true;
        return;
    }
    hide();
}

// Pointing up at 140 x 104, the body spans y 8 to 104 (96 high, like the view) and the arrow runs
// from y 8 to its tip at 0, 7 either side of arrowX. Pointing down, the body spans 0 to 96 and the
// tip is at 104.
QPainterPath DropIndicatorPanel::shape(const QSizeF &size, bool pointsUp, qreal arrowX) {
    const qreal w = size.width();
    const qreal h = size.height();
    QPainterPath body;
    body.addRoundedRect(QRectF(0, pointsUp ? arrowHeight : 0, w, h - arrowHeight), cornerRadius,
                        cornerRadius);
    const qreal base = pointsUp ? arrowHeight : h - arrowHeight;
    const qreal tip = pointsUp ? 0 : h;
    QPainterPath arrow;
    arrow.moveTo(arrowX - arrowWidth / 2, base);
    arrow.lineTo(arrowX, tip);
    arrow.lineTo(arrowX + arrowWidth / 2, base);
    arrow.closeSubpath();
    return body.united(arrow);
}

void DropIndicatorPanel::setArrow(bool pointsUp, qreal arrowX) {
    m_pointsUp = pointsUp;
    // The arrow stays clear of the rounded corners.
    const qreal margin = cornerRadius + arrowWidth / 2;
    // The margin is 14 + 7 = 21, so the tip stays within 21..119; a requested 5 becomes 21.
    m_arrowX = qBound(margin, arrowX, width - margin);
    // With the arrow on top, the view moves down 8 to sit on the body rather than under the arrow.
    m_dropView->move(0, pointsUp ? int(arrowHeight) : 0);
    // The window's own shape: without a compositor nothing outside it is drawn or takes input.
    setMask(QRegion(shape(size(), pointsUp, m_arrowX).toFillPolygon().toPolygon()));
    update();
}

void DropIndicatorPanel::showBelow(const QRect &anchor) {
    const QScreen *screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all, the area is the bubble's own size at the anchor's corner, which pins
    // x to the anchor's left edge.
    const QRect area = screen ? screen->geometry() : QRect(anchor.topLeft(), size());
    int x = anchor.x() + anchor.width() / 2 - width / 2;
    // qMax keeps the upper bound no lower than the lower one on a screen narrower than 140.
    // Example: screen 0..1919 and anchor centre 1910 give x 1840, clamped to 1780; the arrow asks
    // for 130 and setArrow makes it 119.
    x = qBound(area.left(), x, qMax(area.left(), area.right() + 1 - width));
    int y = anchor.y() + anchor.height() + 1;
    // Stays below if it fits, or if it fits above no better. Example: anchor at y 1050, 30 high,
    // screen 1080 high: 1081 + 104 overflows, and 945 is on screen, so it goes above.
    const bool below = y + height <= area.bottom() + 1 || anchor.y() - 1 - height < area.top();
    if (!below)
        y = anchor.y() - 1 - height;
    // Clears a pending deferred hide, so the end of an earlier drag cannot hide the newly shown
    // bubble.
    m_hidesWhenTheDragEnds = false;
    setArrow(below, anchor.x() + anchor.width() / 2.0 - x);
    move(x, y);
    show();
    raise();
}

void DropIndicatorPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Source mode overwrites the whole buffer with transparency, so nothing from an earlier frame
    // stays outside the shape.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillPath(shape(size(), m_pointsUp, m_arrowX), BackgroundModifier::color());
}
