/*
 * Implements the shared folder drop target. Enter and drop ask folderURL(), and setHovering()
 * turns an accepted drag into a repaint and a hoveringChanged signal.
 */
#include "FolderDropView.h"

#include "Extensions/FolderRule.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

namespace {

// Gives nullopt when the drag carries no mime data or no URLs; otherwise whatever FolderRule picks
// from the URLs.
std::optional<QUrl> folderURL(const QDropEvent *event) {
    const QMimeData *data = event->mimeData();
    if (!data || !data->hasUrls())
        return std::nullopt;
    return FolderRule::folderURL(data->urls());
}

} // namespace

FolderDropView::FolderDropView(QWidget *parent)
    : QWidget(parent) {
    setAcceptDrops(true);
}

void FolderDropView::dragEnterEvent(QDragEnterEvent *event) {
    // A refused drag never sets hovering, so dragMoveEvent refuses it too.
    if (!folderURL(event)) {
        event->ignore();
        return;
    }
    setHovering(true);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void FolderDropView::dragMoveEvent(QDragMoveEvent *event) {
    // Moves rely on the answer given at enter instead of checking the data again.
    if (!m_isHovering) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void FolderDropView::dragLeaveEvent(QDragLeaveEvent *event) {
    setHovering(false);
    event->accept();
}

void FolderDropView::dropEvent(QDropEvent *event) {
    const std::optional<QUrl> folder = folderURL(event);
    // Cleared before the check, so even a refused drop ends the hover and a hide put off by the
    // bubble.
    setHovering(false);
    if (!folder) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // An unset callback is skipped; the drop is accepted either way.
    if (onFolderDropped)
        onFolderDropped(*folder);
}

void FolderDropView::setHovering(bool hovering) {
    // Equal values return early, so hoveringChanged fires only on a real change.
    if (m_isHovering == hovering)
        return;
    m_isHovering = hovering;
    update();
    Q_EMIT hoveringChanged(hovering);
}
