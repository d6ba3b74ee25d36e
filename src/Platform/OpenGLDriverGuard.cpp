#include "OpenGLDriverGuard.h"

#include "WindowSystem.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

#include <optional>

namespace {

// Read once by Qt's Wayland plugin, at the first window it shows.
constexpr char noFramesVariable[] = "QT_WAYLAND_DISABLE_WINDOWDECORATION";

} // namespace

void OpenGLDriverGuard::install() {
    static bool installed = false;
    if (installed || !WindowSystem::drawsFramesOnlyWithOpenGL())
        return;
    installed = true;
    QCoreApplication::instance()->installEventFilter(new OpenGLDriverGuard(QCoreApplication::instance()));
}

namespace {
constexpr char gtkGLVariable[] = "GDK_GL";
std::optional<QByteArray> gtkGLGiven;
bool gtkGLGuarded = false;
} // namespace

void OpenGLDriverGuard::keepOutOfPlatformTheme() {
    if (gtkGLGuarded)
        return;
    gtkGLGuarded = true;
    if (qEnvironmentVariableIsSet(gtkGLVariable))
        gtkGLGiven = qgetenv(gtkGLVariable);
    qputenv(gtkGLVariable, "disable");
}

void OpenGLDriverGuard::endPlatformThemeGuard() {
    if (!gtkGLGuarded)
        return;
    gtkGLGuarded = false;
    if (gtkGLGiven)
        qputenv(gtkGLVariable, *gtkGLGiven);
    else
        qunsetenv(gtkGLVariable);
}

bool OpenGLDriverGuard::eventFilter(QObject *watched, QEvent *event) {
    // A window's show event comes before the window system is asked to show it.
    if (event->type() != QEvent::Show || !qobject_cast<QWindow *>(watched))
        return false;
    std::optional<QByteArray> given;
    if (qEnvironmentVariableIsSet(noFramesVariable))
        given = qgetenv(noFramesVariable);
    qputenv(noFramesVariable, "1");
    // Only for this first show: what the program starts later gets the environment it was given.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [given] {
            if (given)
                qputenv(noFramesVariable, *given);
            else
                qunsetenv(noFramesVariable);
        },
        Qt::QueuedConnection);
    QCoreApplication::instance()->removeEventFilter(this);
    deleteLater();
    return false;
}
