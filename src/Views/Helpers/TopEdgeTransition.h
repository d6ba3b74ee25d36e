#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class QGraphicsOpacityEffect;

// Shows and hides a widget with a fade combined with a move from the top edge, an ease-out over 0.15 s:
// the transition's place in its layout opens (or closes) while the widget hangs from the place's bottom
// edge, cut to it, so what sits below moves with it. At rest the widget draws plainly and its place is
// exactly its height; hidden, the place is hidden too and takes no room in the layout.
class TopEdgeTransition : public QWidget {
    Q_OBJECT

public:
    static constexpr int duration = 150;

    // Takes the content as its child; starts hidden.
    explicit TopEdgeTransition(QWidget *content, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    // Where the transition is going; true while the content comes in, and once it is in.
    bool isShowing() const { return m_showing; }
    void setShowing(bool showing);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The content's height at rest in the width.
    int boundedWidth(int width) const;
    int contentHeight(int width) const;
    void placeContent();
    void settle();

    QPointer<QWidget> m_content;
    bool m_showing = false;
    qreal m_progress = 0; // the share of the content shown, 0 hidden, 1 in
    QVariantAnimation m_animation;
    QPointer<QGraphicsOpacityEffect> m_opacity;
};
