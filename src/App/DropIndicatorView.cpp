/*
 * Paints the drop bubble's 140 x 96 content. The drop handling comes from FolderDropView, whose
 * hovering state picks the colours and whose changes ask for each repaint.
 */
#include "DropIndicatorView.h"

#include "Views/Helpers/Colors.h"
#include "Views/Helpers/Fonts.h"
#include "Views/Helpers/Symbol.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {
// The frame runs from (10, 10) to (130, 86), 120 x 76.
constexpr qreal frameInset = 10;
constexpr qreal frameRadius = 10;
constexpr qreal lineWidth = 1.5;
// Dash and gap lengths are in pixels; they are turned into line widths where the pen is set.
constexpr qreal dashOn = 4;
constexpr qreal dashOff = 3;
constexpr qreal symbolSize = 22;
// The symbol centre lands at (70, 42), 6 above the middle of the 96-high view.
constexpr qreal symbolRaise = 6;
constexpr qreal textSize = 11;
constexpr qreal textAboveFrame = 6;
} // namespace

DropIndicatorView::DropIndicatorView(QWidget *parent)
    : FolderDropView(parent) {
    setObjectName(QStringLiteral("dropIndicatorView"));
    setFixedSize(width, height);
}

void DropIndicatorView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF frame = QRectF(rect()).adjusted(frameInset, frameInset, -frameInset, -frameInset);
    QPainterPath outline;
    outline.addRoundedRect(frame, frameRadius, frameRadius);
    // The tint colours the symbol and the text; the dashed outline uses it at full strength only
    // while hovering.
    const QColor tint = isHovering() ? Colors::accent() : Colors::secondary();
    if (isHovering())
        painter.fillPath(outline, Colors::withOpacity(Colors::accent(), 0.18));
    // Hovering draws the accent at full strength; otherwise the secondary colour at 55 %.
    QPen pen(isHovering() ? tint : Colors::withOpacity(Colors::secondary(), 0.55), lineWidth);
    // A pen's dashes are counted in line widths.
    pen.setDashPattern({dashOn / lineWidth, dashOff / lineWidth});
    pen.setDashOffset(0);
    painter.strokePath(outline, pen);

    const QPixmap symbol =
        Symbol::pixmap(QStringLiteral("folder.badge.plus"), symbolSize, tint, devicePixelRatioF());
    // A missing symbol is skipped, and the text is still drawn.
    if (!symbol.isNull()) {
        // The logical size is used, so a pixmap at scale 2 is centred by its on-screen size, not
        // its pixel count.
        const QSizeF side = symbol.deviceIndependentSize();
        const QPointF centre(width / 2.0, height / 2.0 - symbolRaise);
        painter.drawPixmap(QPointF(centre.x() - side.width() / 2, centre.y() - side.height() / 2), symbol);
    }

    // The text's box ends 6 above the frame's bottom edge.
    const QFont font = Fonts::system(textSize, QFont::Medium);
    const QFontMetricsF metrics(font);
    const QString text = QStringLiteral("Drop folder");
    // The frame's bottom is 86, so the baseline sits at 80 minus the font's descent.
    const qreal baseline = frame.bottom() - textAboveFrame - metrics.descent();
    painter.setFont(font);
    painter.setPen(tint);
    painter.drawText(QPointF((width - metrics.horizontalAdvance(text)) / 2, baseline), text);
}
