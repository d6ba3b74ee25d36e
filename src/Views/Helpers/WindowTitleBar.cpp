/*
 * Draws a window's title bar: a dark band with a dividing line at its foot, the window's title
 * centred and elided, and a close cross in a square at the right end. A left press elsewhere on
 * the bar starts a system move of the window. A press on the square only arms closing, and the
 * release carries it out if it is still on the square. Mouse tracking keeps the hover state
 * current, and that state lightens the square and the cross.
 */
#include "WindowTitleBar.h"

#include "Colors.h"
#include "Fonts.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace {
// The title's font size, and the side of the square the cross's two strokes span.
constexpr qreal titleSize = 13;
constexpr int crossSide = 10;
} // namespace

WindowTitleBar::WindowTitleBar(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("windowTitleBar"));
    setFixedHeight(barHeight);
    // Move events come in without a button held, which the hover state needs.
    setMouseTracking(true);
}

QRect WindowTitleBar::closeButtonRect() const {
    // A square as high as the bar at its right end.
    return QRect(width() - barHeight, 0, barHeight, barHeight);
}

void WindowTitleBar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::black);
    painter.fillRect(rect(), Colors::primaryAt(0.06));
    // The line that parts the bar from the window's content.
    painter.fillRect(QRect(0, height() - 1, width(), 1), Colors::primaryAt(0.1));

    const QRect close = closeButtonRect();
    if (m_closeHovered)
        painter.fillRect(close, Colors::primaryAt(0.15));
    QPen cross(m_closeHovered ? Colors::primary() : Colors::secondary(), 1.5);
    cross.setCapStyle(Qt::RoundCap);
    painter.setPen(cross);
    // QRect::center() rounds down in an even-sized square. With a 32-pixel square starting at 0,
    // the centre comes out at 15, and the half pixel moves the cross to 15.5, the square's true
    // middle.
    const QRectF mark(QPointF(close.center()) - QPointF(crossSide / 2.0, crossSide / 2.0) + QPointF(0.5, 0.5),
                      QSizeF(crossSide, crossSide));
    painter.drawLine(mark.topLeft(), mark.bottomRight());
    painter.drawLine(mark.topRight(), mark.bottomLeft());

    // Centred on the window, kept clear of the close button on both sides.
    const QFont font = Fonts::system(titleSize, QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(Colors::primary());
    // Insets both sides by the square's width, so the title centres on the whole window and not on
    // the space left of the button.
    const QRect title = rect().adjusted(barHeight, 0, -barHeight, 0);
    const QString text =
        QFontMetrics(font).elidedText(window()->windowTitle(), Qt::ElideRight, title.width());
    painter.drawText(title, Qt::AlignCenter, text);
}

void WindowTitleBar::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // A press on the square is taken without moving the window; the release decides.
    if (closeButtonRect().contains(event->position().toPoint())) {
        m_closePressed = true;
        return;
    }
    // The window may have no native handle yet; without one the bar does not move it.
    if (QWindow *handle = window()->windowHandle())
        handle->startSystemMove();
}

void WindowTitleBar::mouseReleaseEvent(QMouseEvent *event) {
    // Releases that did not start on the square go to the base class.
    if (event->button() != Qt::LeftButton || !m_closePressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    m_closePressed = false;
    // Like a close button: only a release still on the button closes.
    if (closeButtonRect().contains(event->position().toPoint()))
        window()->close();
}

void WindowTitleBar::mouseMoveEvent(QMouseEvent *event) {
    // Hover follows the pointer onto and off the square.
    setCloseHovered(closeButtonRect().contains(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void WindowTitleBar::leaveEvent(QEvent *event) {
    // Leaving the bar clears the hover, since no move event reports the exit.
    setCloseHovered(false);
    QWidget::leaveEvent(event);
}

void WindowTitleBar::setCloseHovered(bool hovered) {
    // Redraws only on a real change, not on every move.
    if (m_closeHovered == hovered)
        return;
    m_closeHovered = hovered;
    update();
}
