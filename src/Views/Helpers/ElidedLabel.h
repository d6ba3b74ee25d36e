#pragma once

#include <QLabel>

// A one-line label that cuts its text with an ellipsis when it does not fit, and lets mouse events
// through to the widget beneath.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    ElidedLabel(const QFont &font, const QColor &color, QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;

    // Where the ellipsis goes: at the end unless set otherwise.
    Qt::TextElideMode elideMode() const { return m_elideMode; }
    void setElideMode(Qt::TextElideMode mode);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::TextElideMode m_elideMode = Qt::ElideRight;
};
