#include "OpenGLDriverGuard.h"

#include "WindowSystem.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

namespace {

// Read once by Qt's Wayland plugin, at the first window it shows.
constexpr char noFramesVariable[] = "QT_WAYLAND_DISABLE_WINDOWDECORATION";

bool drawsItsOwnFrame(const QWindow *window) {
    const Qt::WindowType type = window->type();
    return !(window->flags() & Qt::FramelessWindowHint) &&
           (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool);
}

} // namespace

void OpenGLDriverGuard::install() {
    static bool installed = false;
    if (installed || !WindowSystem::drawsFramesOnlyWithOpenGL())
        return;
    installed = true;
    QCoreApplication::instance()->installEventFilter(new OpenGLDriverGuard(QCoreApplication::instance()));
}

bool OpenGLDriverGuard::eventFilter(QObject *watched, QEvent *event) {
    auto *window = event->type() == QEvent::Show ? qobject_cast<QWindow *>(watched) : nullptr;
    // A window's show event comes before the window system is asked to show it.
    if (!window)
        return false;
    if (!drawsItsOwnFrame(window) && !qEnvironmentVariableIsSet(noFramesVariable)) {
        qputenv(noFramesVariable, "1");
        // Only for this first show: what the program starts later gets the environment it was given.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { qunsetenv(noFramesVariable); }, Qt::QueuedConnection);
    }
    QCoreApplication::instance()->removeEventFilter(this);
    deleteLater();
    return false;
}
