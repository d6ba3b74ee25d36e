/*
 * A file-level pointer holds the host that setCurrent() last installed, and current() returns it.
 */
#include "PopoverHost.h"

namespace {
PopoverHost *currentHost = nullptr;
} // namespace

PopoverHost *PopoverHost::current() {
    return currentHost;
}

void PopoverHost::setCurrent(PopoverHost *host) {
    currentHost = host;
}
