/*
 * Builds what the tray-menu tests compare against: the labels a menu shows, with separators as
 * dashes; the labels each panel's shell should show; and the data rows for cases that choose an
 * item that opens the popover.
 */
#include "TrayMenu.h"

#include "Views/PopoverScreen.h"

#include <QtTest>

namespace TrayMenu {

QStringList labels(const StatusNotifierHost::Menu &menu) {
    QStringList shown;
    for (const StatusNotifierHost::MenuEntry &entry : menu.entries)
        shown << (entry.type == QLatin1String("separator") ? QStringLiteral("-") : entry.label);
    return shown;
}

QStringList expectedLabels(StatusNotifierHost::Shell shell) {
    const QStringList usual{QStringLiteral("Settings"), QStringLiteral("-"), QStringLiteral("Quit Tolvin")};
    // Only GNOME Shell gets the extra leading entry; every other shell, None included, gets the
    // usual three.
    return shell == StatusNotifierHost::Shell::Gnome ? QStringList{QStringLiteral("Open Tolvin")} + usual
                                                     : usual;
}

void addItemsThatOpenThePopover() {
    QTest::addColumn<StatusNotifierHost::Shell>("shell");
    QTest::addColumn<QString>("label");
    QTest::addColumn<PopoverScreen::Kind>("screen");
    QTest::newRow("Settings") << StatusNotifierHost::Shell::None << QStringLiteral("Settings")
                              << PopoverScreen::Kind::Settings;
    QTest::newRow("GNOME Shell: Open Tolvin")
        << StatusNotifierHost::Shell::Gnome << QStringLiteral("Open Tolvin") << PopoverScreen::Kind::List;
}

} // namespace TrayMenu
