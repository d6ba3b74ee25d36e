#pragma once

#include <QObject>

// Keeps the OpenGL driver out of the program: every window here is drawn in software, yet Qt under
// Wayland loads its EGL buffer integration, and with it the machine's GL driver (Mesa's takes some 50 MB
// with LLVM), as soon as it decides whether it may draw window frames itself. It never does here: a frame
// comes from the compositor where it draws them, or the window draws its own (WindowSystem::framesWindows).
// Qt reads its switch once, at the first window shown, so the switch is on for that moment only.
class OpenGLDriverGuard : public QObject {
    Q_OBJECT

public:
    // Watches for the run's first window; call with the application made, before any window shows. Only
    // the first call of a run does anything.
    static void install();

    // A platform theme that brings GTK into the program (as on GNOME) opens GTK's display with GL visuals,
    // which loads the driver. Call before QApplication exists, and endPlatformThemeGuard() once it does:
    // what the program starts later gets the environment it was given.
    static void keepOutOfPlatformTheme();
    static void endPlatformThemeGuard();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
