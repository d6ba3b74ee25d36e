#pragma once

#include "FolderDropView.h"

// Laid over the tray icon where the icon is a window of ours (XEmbed trays): takes folder drops and fills
// the icon with the accent colour at 25 % while a folder hovers. It covers the icon at every size; the
// mouse events it leaves unhandled travel on to the icon, so clicks, the wheel and the tooltip still
// reach it.
class MenuBarDropView : public FolderDropView {
    Q_OBJECT

public:
    explicit MenuBarDropView(QWidget *icon);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
