#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// Wayland compositors of the test session besides the one start() runs.
namespace RealSession {

// KWin as a second Wayland compositor of the session, headless (one virtual output of 1280 x 800 at a
// scale, drawn with Mesa's OpenGL in software), with its blur on (KWin leaves it off on a software renderer).
// Its packaged binary has a file capability that keeps it from starting here; a plain copy of it starts.
struct Compositor {
    pid_t pid = 0;  // ends with stopProgram()
    QString socket; // in the runtime folder; empty where KWin cannot start
};
// Starts it and waits until it answers on its socket.
Compositor startKWin(int scale = 1);
// What KWin's output shows, read through its screenshot interface on the session bus; null when it gives
// nothing.
QImage grabKWinScreen();

// The interfaces of the globals that the Wayland compositor on a socket of the runtime folder offers;
// empty when none answers there.
QStringList waylandGlobals(const QString &socket);

} // namespace RealSession
