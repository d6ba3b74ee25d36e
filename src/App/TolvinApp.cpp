#include "TolvinApp.h"

#include "Platform/OpenGLDriverGuard.h"

namespace {

// Names the application before QApplication exists, so that everything made with it sees them.
int &configured(int &argc) {
    QApplication::setOrganizationName(QStringLiteral("Tolvin"));
    QApplication::setApplicationName(QStringLiteral("Tolvin"));
    QApplication::setApplicationVersion(QStringLiteral(TOLVIN_VERSION));
    // The application's id under Wayland: compositors match it to the desktop entry and window rules to
    // the windows.
    QApplication::setDesktopFileName(QStringLiteral("com.tolvin.app"));
    OpenGLDriverGuard::keepOutOfPlatformTheme();
    return argc;
}

} // namespace

TolvinApp::TolvinApp(int &argc, char **argv)
    : m_application(configured(argc), argv) {
    OpenGLDriverGuard::endPlatformThemeGuard();
    // The application lives in the tray: closing a panel or the popover never ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setStyle(QStringLiteral("Fusion"));
    m_appDelegate = std::make_unique<AppDelegate>();
}

void TolvinApp::launch() {
    m_appDelegate->applicationDidFinishLaunching();
}

int TolvinApp::exec() {
    return QApplication::exec();
}
