#pragma once

#include "SystemDragMonitor.h"

// The monitor where the desktop cannot be watched (offscreen, Wayland): no drag is ever seen.
class NullDragMonitor : public SystemDragMonitor {
public:
    using SystemDragMonitor::SystemDragMonitor;

    qint64 changeCount() const override { return 0; }
    DragPasteboard pasteboard() const override { return {}; }
};
