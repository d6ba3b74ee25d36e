#include "TolvinApp.h"

#include "Platform/OpenGLDriverGuard.h"
#include "Services/TunnelManager.h"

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
    QObject::connect(&m_terminationSignals, &TerminationSignals::received, m_appDelegate.get(),
                     &AppDelegate::quitApp);
    // Every other way out of the event loop (the settings screen's quit) ends the tunnels too.
    QObject::connect(&m_application, &QCoreApplication::aboutToQuit, m_appDelegate->tunnelManager(),
                     &TunnelManager::stopAllTunnels);
}

void TolvinApp::launch() {
    m_appDelegate->applicationDidFinishLaunching();
}

int TolvinApp::exec() {
    return QApplication::exec();
}
