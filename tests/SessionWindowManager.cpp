#include "SessionWindowManager.h"

#include "SessionPrograms.h"
#include "WindowManagerCommand.h"

#include <utility>

#include "SessionDisplay.h"
#include <X11/Xatom.h>

namespace RealSession {

namespace {

pid_t windowManager = 0;
QString windowManagerName;

// The window a running window manager names on the root names itself; that of one that ended is gone.
bool hasWindowManager() {
    const Window check = windowProperty(DefaultRootWindow(inputDisplay), "_NET_SUPPORTING_WM_CHECK");
    return check && windowProperty(check, "_NET_SUPPORTING_WM_CHECK") == check;
}

// A window manager names itself before it manages windows (openbox does): a window mapped now is managed
// once the window manager has given it its state. One that read the request while starting may leave it
// queued until another event comes (openbox does): a property of the root changes while it is awaited.
bool managesWindows() {
    const Window root = DefaultRootWindow(inputDisplay);
    const Window probe = XCreateSimpleWindow(inputDisplay, root, 0, 0, 16, 16, 0, 0, 0);
    XMapWindow(inputDisplay, probe);
    XSync(inputDisplay, False);
    const Atom state = XInternAtom(inputDisplay, "WM_STATE", False);
    const Atom wake = XInternAtom(inputDisplay, "_TOLVIN_TEST_WAKE", False);
    const bool managed = pollServer([&] {
        XChangeProperty(inputDisplay, root, wake, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&probe), 1);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        XGetWindowProperty(inputDisplay, probe, state, 0, 1, False, AnyPropertyType, &type, &format, &count,
                           &after, &data);
        if (data)
            XFree(data);
        return type != None;
    });
    XDeleteProperty(inputDisplay, root, wake);
    XDestroyWindow(inputDisplay, probe);
    XSync(inputDisplay, False);
    return managed;
}

} // namespace

void startWindowManager(WindowManager which) {
    stopWindowManager();
    const std::vector<std::string> command = WindowManagerCommand::of(which);
    windowManager = startProgram(command);
    if (!pollServer(hasWindowManager) || !managesWindows())
        failToStart("the window manager did not start");
    windowManagerName = WindowManagerCommand::program(command);
}

void stopWindowManager() {
    if (!windowManager)
        return;
    stopProgram(windowManager);
    windowManager = 0;
    if (!pollServer([] { return !hasWindowManager(); }))
        failToStart("the window manager did not end");
}

QString takeStartedWindowManager() {
    return std::exchange(windowManagerName, QString());
}

} // namespace RealSession
