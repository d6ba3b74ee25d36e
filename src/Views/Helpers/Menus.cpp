#include "Menus.h"

#include "Colors.h"

#include <QMenu>

namespace Menus {

QMenu *create(QWidget *parent) {
    auto *menu = new QMenu(parent);
    Colors::applyDarkPalette(menu);
    return menu;
}

QString itemText(const QString &text) {
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace Menus
