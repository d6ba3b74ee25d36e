#pragma once

#include <QRect>

class AppFixture;
class QSystemTrayIcon;

// The session's XEmbed tray host, and the application's wait for a tray.
namespace RealSession {

// Starts the XEmbed tray host (trayer) unless it runs and waits until it holds the tray selection; ends it
// again.
void startTrayHost();
void stopTrayHost();

// Where the tray host shows the icon (waits until it is embedded and drawn there); empty when it never
// is.
QRect trayIconGeometry(const QSystemTrayIcon *icon);

// Whether any top-level widget of the application is visible.
bool anyWindowShows();

// Starts the application while no tray is there, with a long wait for one: true when nothing shows.
bool startWaitingForATray(AppFixture &app);
// Ends that wait: true once the popover shows as a window of its own.
bool endTheWaitForATray(AppFixture &app);

} // namespace RealSession
