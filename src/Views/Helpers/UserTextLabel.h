#pragma once

#include <QLabel>
#include <QStringList>

// Text that a user wrote (a name, a command, a path, a URL) in the width its layout gives it, which it
// never widens: the text wraps between words, or anywhere in a word longer than a line, up to the
// label's number of lines, and the last line shown ends with "…" when text is left over. text() is always
// the whole text. Drawn as plain text; a label that is not selectable lets mouse events through to the
// widget beneath.
class UserTextLabel : public QLabel {
    Q_OBJECT

public:
    // maximumLines 0: as many lines as the text needs.
    UserTextLabel(const QFont &font, const QColor &color, int maximumLines = 1, QWidget *parent = nullptr);

    int maximumLines() const { return m_maximumLines; }
    void setMaximumLines(int lines);

    // Where a single line is cut: at the end unless set otherwise.
    Qt::TextElideMode elideMode() const { return m_elideMode; }
    void setElideMode(Qt::TextElideMode mode);

    // Lets the user select the text with the mouse and copy it (the keyboard's copy or the context menu);
    // what is copied comes from the whole text, also where the ellipsis hides part of it.
    void setSelectable(bool selectable);
    bool hasSelectedText() const { return m_anchor != m_cursor; }
    QString selectedText() const;

    // The lines as drawn in the label's present width.
    QStringList shownLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

Q_SIGNALS:
    // A click of a selectable label that selected nothing, once the label has taken it.
    void clickedWithoutSelecting();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // One line as drawn: where it starts in the text, how many of the text's characters it shows, and
    // what it draws (the characters, or the last line cut with an ellipsis).
    struct Line {
        qsizetype start = 0;
        qsizetype length = 0;
        QString shown;
    };
    QList<Line> layOut(int width) const;
    // The pixel size of the text, which sets the height of its lines.
    int textSize() const;
    int linesHeight(int count) const;
    qsizetype positionAt(QPoint point) const;
    void copy() const;

    int m_maximumLines;
    Qt::TextElideMode m_elideMode = Qt::ElideRight;
    bool m_selectable = false;
    qsizetype m_anchor = 0;
    qsizetype m_cursor = 0;
};
