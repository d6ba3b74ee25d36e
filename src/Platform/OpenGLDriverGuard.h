#pragma once

#include <QObject>

// Keeps the OpenGL driver out of the program where nothing needs it: every window here is drawn in
// software, yet Qt under Wayland loads its EGL buffer integration, and with it the machine's GL driver
// (Mesa's takes some 50 MB with LLVM), as soon as it decides whether it may draw window frames, at the
// first window shown. That decision holds for the whole run, so it is taken by that first window: a
// frameless one (the popover) leaves the driver unloaded, and frames unavailable from then on; a framed
// one (the window of a desktop without a tray) keeps the frame it needs, driver included.
class OpenGLDriverGuard : public QObject {
    Q_OBJECT

public:
    // Watches for the run's first window; call with the application made, before any window shows. Only
    // the first call of a run does anything.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
