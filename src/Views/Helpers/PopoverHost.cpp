#include "PopoverHost.h"

namespace {
PopoverHost *currentHost = nullptr;
} // namespace

PopoverHost *PopoverHost::current() {
    return currentHost;
}

PopoverHost::~PopoverHost() {
    if (currentHost == this)
        currentHost = nullptr;
}

void PopoverHost::setCurrent(PopoverHost *host) {
    currentHost = host;
}
