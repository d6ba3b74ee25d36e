#include "AppDelegate.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tolvin"));
    QApplication::setApplicationName(QStringLiteral("Tolvin"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tolvin"));
    QApplication::setApplicationVersion(QStringLiteral(TOLVIN_VERSION));
    // The application lives in the tray: closing a panel or the popover never ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setStyle(QStringLiteral("Fusion"));

    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    return application.exec();
}
