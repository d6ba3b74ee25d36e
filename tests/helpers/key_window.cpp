// Stands in for a terminal emulator, or any other program's window, in the real-session tests: maps a
// window at 60,400 (400 x 200), or at the place given as arguments X Y WIDTH HEIGHT, asking a window
// manager to keep it there, takes the keyboard focus when it first shows, and appends
// every key and button press it receives to the file named by TOLVIN_KEY_LOG ("ready" first, then one line
// per key: its text, or ^C for Control+C, after which it ends; "click" and the button's number per press).
// It also ends with the X server.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    const char *logPath = std::getenv("TOLVIN_KEY_LOG");
    Display *display = XOpenDisplay(nullptr);
    if (!logPath || !display)
        return 1;
    XSizeHints place{};
    place.flags = USPosition | USSize;
    place.x = argc == 5 ? std::atoi(argv[1]) : 60;
    place.y = argc == 5 ? std::atoi(argv[2]) : 400;
    place.width = argc == 5 ? std::atoi(argv[3]) : 400;
    place.height = argc == 5 ? std::atoi(argv[4]) : 200;
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), place.x, place.y, unsigned(place.width),
                            unsigned(place.height), 0, 0, WhitePixel(display, DefaultScreen(display)));
    XSetWMNormalHints(display, window, &place);
    XSelectInput(display, window, KeyPressMask | ButtonPressMask | StructureNotifyMask | ExposureMask);
    XMapRaised(display, window);
    FILE *log = std::fopen(logPath, "a");
    if (!log)
        return 1;
    bool shown = false;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        // Shown once it is drawn: a window manager may map the window before the frame around it (fluxbox
        // does), and a window that cannot be seen cannot take the keyboard.
        if (event.type == Expose && !shown) {
            shown = true;
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
            XSync(display, False);
            std::fputs("ready\n", log);
        } else if (event.type == ButtonPress) {
            std::fprintf(log, "click %u\n", event.xbutton.button);
        } else if (event.type == KeyPress) {
            char text[8] = {};
            KeySym symbol = 0;
            const int length = XLookupString(&event.xkey, text, sizeof text - 1, &symbol, nullptr);
            if ((event.xkey.state & ControlMask) && (symbol == 'c' || symbol == 'C')) {
                std::fputs("^C\n", log);
                std::fclose(log);
                XCloseDisplay(display);
                return 0;
            } else if (length > 0 && text[0] >= ' ')
                std::fprintf(log, "%s\n", text);
        }
        std::fflush(log);
    }
}
