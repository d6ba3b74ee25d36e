#pragma once

#include <QVariantAnimation>
#include <QWidget>

// A small indeterminate progress indicator: an arc turning once a second while the widget is shown.
class ProgressSpinner : public QWidget {
    Q_OBJECT

public:
    explicit ProgressSpinner(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation m_rotation;
};
