/*
 * Draws user text in lines it lays out itself, and lets the user select and copy it. layOut()
 * turns the text and a width into lines, each holding where it starts in the text, how many
 * characters it covers and what it draws. paintEvent(), positionAt(), heightForWidth() and
 * shownLines() each call it afresh, so the drawing, the hit-testing and the height agree. A
 * selection is two positions in the whole text: m_anchor, where the press landed, and m_cursor,
 * where the pointer is. The mouse handlers set them, painting maps them onto each line, and
 * copying reads them from text().
 */
#include "UserTextLabel.h"

#include "Colors.h"
#include "Fonts.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

namespace {

// The character elided lines end with; a line counts as cut only when it ends with this and shows
// fewer characters than it covers, so text that itself ends in it is not mistaken for a cut.
const QChar ellipsis(0x2026);

// Where a line of the given advance starts in the width, for the label's horizontal alignment.
int lineLeft(Qt::Alignment alignment, int width, int advance) {
    // Centring wins over right alignment. With width 100 and advance 40, centred starts at 30 and
    // right-aligned at 60; an advance wider than the width gives a negative start.
    if (alignment & Qt::AlignHCenter)
        return (width - advance) / 2;
    if (alignment & Qt::AlignRight)
        return width - advance;
    return 0;
}

} // namespace

UserTextLabel::UserTextLabel(const QFont &font, const QColor &color, int maximumLines, QWidget *parent)
    : QLabel(parent)
    , m_maximumLines(maximumLines) {
    setTextFormat(Qt::PlainText);
    setFont(font);
    Colors::setTextColor(this, color);
    // Until setSelectable(true), clicks go through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // An Ignored horizontal policy keeps the text's advance from ever widening the layout; one
    // line has a fixed height, more lines take theirs from heightForWidth().
    setSizePolicy(QSizePolicy::Ignored, maximumLines == 1 ? QSizePolicy::Fixed : QSizePolicy::Preferred);
}

void UserTextLabel::setMaximumLines(int lines) {
    m_maximumLines = lines;
    // The line count changes the height for a width, so the layout must ask again.
    setSizePolicy(sizePolicy().horizontalPolicy(), lines == 1 ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    updateGeometry();
    update();
}

void UserTextLabel::setElideMode(Qt::TextElideMode mode) {
    m_elideMode = mode;
    update();
}

void UserTextLabel::setSelectable(bool selectable) {
    m_selectable = selectable;
    // A selectable label takes the mouse, and click focus lets the keyboard's copy and select-all
    // reach it.
    setAttribute(Qt::WA_TransparentForMouseEvents, !selectable);
    setFocusPolicy(selectable ? Qt::ClickFocus : Qt::NoFocus);
    if (selectable)
        setCursor(Qt::IBeamCursor);
    else
        unsetCursor();
}

QString UserTextLabel::selectedText() const {
    const QString full = text();
    // A new text does not reset the anchor and cursor, so they may lie past its end, and a
    // backward drag puts the anchor after the cursor; ordering and clamping keep mid() in range.
    const qsizetype from = qBound<qsizetype>(0, qMin(m_anchor, m_cursor), full.size());
    const qsizetype to = qBound<qsizetype>(0, qMax(m_anchor, m_cursor), full.size());
    return full.mid(from, to - from);
}

QList<UserTextLabel::Line> UserTextLabel::layOut(int width) const {
    const QString full = text();
    const QFontMetrics metrics = fontMetrics();
    // At least one pixel, so a label not yet given a width still lays out and elides.
    width = qMax(width, 1);
    // One line covers the whole text whatever is elided, so a selection over the hidden part still
    // falls on this line.
    if (m_maximumLines == 1)
        return {{0, full.size(), metrics.elidedText(full, m_elideMode, width)}};
    QList<Line> lines;
    QTextLayout layout(full, font());
    QTextOption option;
    // Breaks between words, or inside a word wider than the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    // createLine() gives an invalid line once the text is used up; each line is given the full
    // width.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.append({line.textStart(), line.textLength(), full.mid(line.textStart(), line.textLength())});
    }
    layout.endLayout();
    // Callers always get at least one line; positionAt() indexes it even for empty text.
    if (lines.isEmpty())
        lines.append({0, 0, QString()});
    // With a maximum of 2 and text that wraps to 4 lines, the second line keeps its start and
    // takes the rest of the text as its length, elided at the right, so positions in the dropped
    // lines map onto it.
    if (m_maximumLines > 0 && lines.size() > m_maximumLines) {
        lines.resize(m_maximumLines);
        Line &last = lines.last();
        last.length = full.size() - last.start;
        last.shown = metrics.elidedText(full.mid(last.start), Qt::ElideRight, width);
    }
    return lines;
}

QStringList UserTextLabel::shownLines() const {
    QStringList result;
    for (const Line &line : layOut(contentsRect().width()))
        result.append(line.shown);
    return result;
}

int UserTextLabel::textSize() const {
    // The size asked for, not the one a face was found at: a face's weight can come at a pixel less.
    return font().pixelSize() > 0 ? font().pixelSize() : QFontInfo(font()).pixelSize();
}

int UserTextLabel::linesHeight(int count) const {
    // Never less than one line high. If a line were 18 pixels, 3 lines would give 54.
    return qMax(count, 1) * Fonts::lineHeight(textSize());
}

QSize UserTextLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    // The width of the whole text on one line; the Ignored policy means the layout need not grant
    // it.
    return {fontMetrics().horizontalAdvance(text()) + margins.left() + margins.right(),
            linesHeight(1) + margins.top() + margins.bottom()};
}

QSize UserTextLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    // Only the margins wide, so the label can shrink to nothing across.
    return {margins.left() + margins.right(), linesHeight(1) + margins.top() + margins.bottom()};
}

bool UserTextLabel::hasHeightForWidth() const {
    // A single line has a fixed height; wrapped text's height depends on the width.
    return m_maximumLines != 1;
}

int UserTextLabel::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    // Lays out at the contents' width and counts the lines that result.
    const int lines = int(layOut(width - margins.left() - margins.right()).size());
    return linesHeight(lines) + margins.top() + margins.bottom();
}

void UserTextLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QRect area = contentsRect();
    const QList<Line> lines = layOut(area.width());
    const QFontMetrics metrics = fontMetrics();
    int top = area.top();
    const int height = linesHeight(int(lines.size()));
    // Offsets the block of lines when the contents are taller than the lines need.
    if (alignment() & Qt::AlignVCenter)
        top += (area.height() - height) / 2;
    else if (alignment() & Qt::AlignBottom)
        top += area.height() - height;
    const qsizetype from = qMin(m_anchor, m_cursor);
    const qsizetype to = qMax(m_anchor, m_cursor);
    const int lineHeight = Fonts::lineHeight(textSize());
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const Line &line = lines.at(index);
        const QRect lineRect(area.left(), top + int(index) * lineHeight, area.width(), lineHeight);
        const int left =
            lineRect.left() + lineLeft(alignment(), area.width(), metrics.horizontalAdvance(line.shown));
        // The line takes part only when a non-empty selection overlaps its range [start, start +
        // length).
        if (from < to && from < line.start + line.length && to > line.start) {
            // The selection as far as the line shows it: an ellipsis stands for the rest.
            const qsizetype visible = line.shown.endsWith(ellipsis) && line.shown.size() - 1 < line.length
                                          ? line.shown.size() - 1
                                          : line.length;
            // For a line starting at 10 that covers 30 characters and shows "abcdef…", visible is
            // 6. A selection from 12 to 50 gives start 2, and since 50 reaches past 16, end is 7,
            // so the highlight also covers the ellipsis.
            const qsizetype start = qBound<qsizetype>(0, from - line.start, visible);
            const qsizetype end =
                to >= line.start + visible ? line.shown.size() : qMax(start, to - line.start);
            const int x1 = metrics.horizontalAdvance(line.shown.left(start));
            const int x2 = metrics.horizontalAdvance(line.shown.left(end));
            painter.fillRect(QRect(left + x1, lineRect.top(), x2 - x1, lineRect.height()),
                             Colors::withOpacity(Colors::accent(), 0.5));
        }
        painter.setPen(palette().color(foregroundRole()));
        // Each line's text stands on its own baseline, baselineOffset below the line's top.
        painter.drawText(QPoint(left, lineRect.top() + Fonts::baselineOffset(textSize())), line.shown);
    }
}

qsizetype UserTextLabel::positionAt(QPoint point) const {
    const QRect area = contentsRect();
    const QList<Line> lines = layOut(area.width());
    const QFontMetrics metrics = fontMetrics();
    // Picks the row from the pointer's height; points above or below the text take the first or
    // last line.
    const int index =
        qBound(0, (point.y() - area.top()) / Fonts::lineHeight(textSize()), int(lines.size()) - 1);
    const Line &line = lines.at(index);
    const int x =
        point.x() - area.left() - lineLeft(alignment(), area.width(), metrics.horizontalAdvance(line.shown));
    const bool cut = line.shown.endsWith(ellipsis) && line.shown.size() - 1 < line.length;
    const qsizetype visible = cut ? line.shown.size() - 1 : line.shown.size();
    // Past the ellipsis lies the rest of the text.
    if (cut && x > metrics.horizontalAdvance(line.shown.left(visible)))
        return text().size();
    // A click before a character's middle lands before it. With advances 0, 8 and 16 for "ab", the
    // middles are 4 and 12, so x = 10 gives start + 1.
    for (qsizetype count = 0; count < visible; ++count) {
        const int middle = (metrics.horizontalAdvance(line.shown.left(count)) +
                            metrics.horizontalAdvance(line.shown.left(count + 1))) /
                           2;
        if (x < middle)
            return line.start + count;
    }
    // Right of every character: after the last one shown.
    return line.start + visible;
}

void UserTextLabel::mousePressEvent(QMouseEvent *event) {
    if (!m_selectable || event->button() != Qt::LeftButton)
        return QLabel::mousePressEvent(event);
    // A press collapses the selection to the point under the pointer.
    m_anchor = m_cursor = positionAt(event->position().toPoint());
    update();
}

void UserTextLabel::mouseMoveEvent(QMouseEvent *event) {
    if (!m_selectable || !(event->buttons() & Qt::LeftButton))
        return QLabel::mouseMoveEvent(event);
    // Dragging moves only the cursor; the anchor stays where the press was.
    m_cursor = positionAt(event->position().toPoint());
    update();
}

void UserTextLabel::mouseReleaseEvent(QMouseEvent *event) {
    if (!m_selectable || event->button() != Qt::LeftButton)
        return QLabel::mouseReleaseEvent(event);
    m_cursor = positionAt(event->position().toPoint());
    update();
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Where the platform has a selection clipboard, a finished selection also goes there.
    if (hasSelectedText() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
    // Press and release at the same position select nothing.
    if (!hasSelectedText())
        Q_EMIT clickedWithoutSelecting();
}

void UserTextLabel::mouseDoubleClickEvent(QMouseEvent *event) {
    if (!m_selectable || event->button() != Qt::LeftButton)
        return QLabel::mouseDoubleClickEvent(event);
    // The word under the pointer.
    const qsizetype at = positionAt(event->position().toPoint());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text());
    finder.setPosition(at);
    // The anchor goes back to the word's start unless the pointer is already on a boundary, and
    // the cursor goes to the next boundary.
    m_anchor = finder.isAtBoundary() ? at : finder.toPreviousBoundary();
    finder.setPosition(at);
    m_cursor = finder.toNextBoundary();
    // The finder gives -1 when there is no boundary to move to; the selection then stays empty at
    // the point.
    if (m_anchor < 0 || m_cursor < 0)
        m_anchor = m_cursor = at;
    update();
}

void UserTextLabel::keyPressEvent(QKeyEvent *event) {
    if (m_selectable && event->matches(QKeySequence::Copy))
        return copy();
    if (m_selectable && event->matches(QKeySequence::SelectAll)) {
        m_anchor = 0;
        m_cursor = text().size();
        return update();
    }
    QLabel::keyPressEvent(event);
}

void UserTextLabel::contextMenuEvent(QContextMenuEvent *event) {
    if (!m_selectable)
        return QLabel::contextMenuEvent(event);
    QMenu menu(this);
    // Copy is offered only when something is selected; Select All does what the keyboard shortcut
    // does.
    QAction *copyItem = menu.addAction(QStringLiteral("Copy"), this, &UserTextLabel::copy);
    copyItem->setEnabled(hasSelectedText());
    menu.addAction(QStringLiteral("Select All"), this, [this] {
        m_anchor = 0;
        m_cursor = text().size();
        update();
    });
    // exec() runs the menu modally and returns once it closes.
    menu.exec(event->globalPos());
}

void UserTextLabel::copy() const {
    if (!hasSelectedText())
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(selectedText());
}
