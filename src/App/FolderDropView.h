#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

class QDropEvent;

// A drop target for one folder, shared by the tray icon's drop view and the drop bubble: a drag that
// holds a folder (FolderRule) is taken as a copy and marks the view as hovering until it leaves or is
// dropped; anything else is refused with no operation and changes nothing.
class FolderDropView : public QWidget {
    Q_OBJECT

public:
    explicit FolderDropView(QWidget *parent = nullptr);

    // Called with the folder's URL when a folder is dropped; may be empty.
    std::function<void(const QUrl &)> onFolderDropped;

    bool isHovering() const { return m_isHovering; }

Q_SIGNALS:
    void hoveringChanged(bool hovering);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Repaints only when the value changes.
    void setHovering(bool hovering);

    bool m_isHovering = false;
};
