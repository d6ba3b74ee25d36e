#include "Menus.h"

#include "Colors.h"

#include <QApplication>
#include <QFontMetrics>

namespace Menus {

void useDarkPalette() {
    QApplication::setPalette(Colors::darkPalette(QApplication::palette()), "QMenu");
}

QString itemText(const QString &text, const QFont &font) {
    // With its symbol column and margins, the menu is then no wider than the popover.
    constexpr int maximumTextWidth = 260;
    QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, maximumTextWidth);
    return shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace Menus
