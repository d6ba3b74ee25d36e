#pragma once

#include <QLineEdit>

// A single-line text field without a frame or a background of its own, inside a box that its caller
// draws. The field spans the box's padding above and below its line: its text stands on the line's
// baseline (Fonts), as a label's would, and the glyphs of any face may reach into the padding, where
// nothing cuts them. Its text starts at its left edge, where the box's other contents start too.
class TextField : public QLineEdit {
    Q_OBJECT

public:
    explicit TextField(QWidget *parent = nullptr);

    // The box's padding above and below the line, which the field spans: the field is one line of its
    // text high with these added.
    void setLinePadding(int top, int bottom);

protected:
    void changeEvent(QEvent *event) override;

private:
    void placeText();

    int m_topPadding = 0;
    int m_bottomPadding = 0;
};
