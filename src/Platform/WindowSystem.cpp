#include "WindowSystem.h"

#include <QGuiApplication>

namespace {
bool isWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
} // namespace

namespace WindowSystem {

bool canPlaceWindows() {
    return !isWayland();
}

bool canFixFramedWindowSize() {
    return !isWayland();
}

bool drawsFramesOnlyWithOpenGL() {
    return isWayland();
}

} // namespace WindowSystem
