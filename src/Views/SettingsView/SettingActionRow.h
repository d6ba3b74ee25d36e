#pragma once

#include "SettingRow.h"

// A setting that is an action: a row like SettingRow whose trailing view is a faint chevron, running
// the action when clicked anywhere.
class SettingActionRow : public SettingRow {
    Q_OBJECT

public:
    SettingActionRow(const QString &icon, const QString &label, std::function<void()> action,
                     QWidget *parent = nullptr);
};
