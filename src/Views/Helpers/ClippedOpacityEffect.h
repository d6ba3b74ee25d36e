#pragma once

#include <QGraphicsEffect>

// Draws a widget at an opacity and only inside a rectangle of its own: a row that moves into or out of
// its place shows no more of itself than the place holds. A widget's mask would do the cutting too, but
// an effect draws a masked widget shifted by the mask's offset.
class ClippedOpacityEffect : public QGraphicsEffect {
    Q_OBJECT

public:
    explicit ClippedOpacityEffect(QObject *parent = nullptr);

    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);
    // In the widget's coordinates.
    QRect clip() const { return m_clip; }
    void setClip(const QRect &clip);

protected:
    void draw(QPainter *painter) override;

private:
    qreal m_opacity = 1;
    QRect m_clip;
};
