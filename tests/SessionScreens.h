#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// What the test session's screen shows, and pictures of it kept for a person to look at.
namespace RealSession {

// The whole screen as the X server shows it (under Wayland, the compositor's window).
QImage grabScreen();

// Saves the whole screen (or a picture of another) as PNG under the build's tests/screens/ and prints the
// path.
QString screenshot(const QString &name, const QImage &screen = grabScreen());
// For cleanup(): keeps a screenshot named after the case, its row and the window manager it started, when
// it failed.
void screenshotIfFailed();

// The libraries of a GL driver (EGL vendor libraries, Mesa's DRI and Gallium drivers, LLVM) that a
// process has mapped, by file name; empty for a program that draws in software. pid 0: this process.
QStringList mappedGLDrivers(pid_t pid = 0);

} // namespace RealSession
