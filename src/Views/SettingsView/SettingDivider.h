#pragma once

#include <QWidget>

// A one-pixel separator line between groups of settings, inset from the sides and from the groups.
class SettingDivider : public QWidget {
    Q_OBJECT

public:
    explicit SettingDivider(QWidget *parent = nullptr, int horizontalInset = 16, int verticalInset = 2);

protected:
    void paintEvent(QPaintEvent *event) override;
};
