/*
 * Picks the desktop's drag monitor: the X11 one when it can be made, else one that never reports
 * anything.
 */
#include "SystemDragMonitor.h"

#include "NullDragMonitor.h"
#include "X11DragMonitor.h"

std::unique_ptr<SystemDragMonitor> SystemDragMonitor::create() {
    if (std::unique_ptr<SystemDragMonitor> x11 = X11DragMonitor::create())
        return x11;
    return std::make_unique<NullDragMonitor>();
}
