#pragma once

#include "Views/Helpers/HoverButton.h"

class QLabel;

// One setting: its symbol, its label and a trailing control or value. The whole padded row is its hit
// area and shows a faint fill at once while the pointer is over it; a click anywhere outside the trailing
// control runs the action, when there is one.
class SettingRow : public HoverButton {
    Q_OBJECT

public:
    SettingRow(const QString &icon, const QString &label, QWidget *trailing,
               std::function<void()> action = {}, QWidget *parent = nullptr);

    QString label() const { return text(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};
