/*
 * Builds an action row by giving SettingRow a chevron label as its trailing widget. Layout, hover
 * and click come from SettingRow.
 */
#include "SettingActionRow.h"

#include "Views/Helpers/Colors.h"
#include "Views/Helpers/Symbol.h"

#include <QLabel>

namespace {

QLabel *chevron() {
    auto *label = new QLabel;
    QColor color = Colors::secondary();
    // 40 % of the secondary colour's own alpha. SettingRow reparents the label.
    color.setAlphaF(color.alphaF() * 0.4f);
    label->setPixmap(Symbol::pixmap(QStringLiteral("chevron.right"), 9, color, label->devicePixelRatioF()));
    return label;
}

} // namespace

SettingActionRow::SettingActionRow(const QString &icon, const QString &label, std::function<void()> action,
                                   QWidget *parent)
    : SettingRow(icon, label, chevron(), std::move(action), parent) {}
