#pragma once

#include "FolderDropView.h"

// The content of the drop bubble: a dashed rounded frame with a folder symbol over "Drop folder", in the
// secondary colour, or filled and drawn in the accent colour while a folder hovers.
class DropIndicatorView : public FolderDropView {
    Q_OBJECT

public:
    explicit DropIndicatorView(QWidget *parent = nullptr);

    static constexpr int width = 140;
    static constexpr int height = 96;

protected:
    void paintEvent(QPaintEvent *event) override;
};
