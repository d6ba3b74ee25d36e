#include "Menus.h"

#include "Colors.h"

#include <QApplication>

namespace Menus {

void useDarkPalette() {
    QApplication::setPalette(Colors::darkPalette(QApplication::palette()), "QMenu");
}

QString itemText(const QString &text) {
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace Menus
