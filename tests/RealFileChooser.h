#pragma once

#include <cstdint>
#include <sys/types.h>

// The desktop's file chooser as users run it: xdg-desktop-portal with its GTK back end, both started on
// the session's bus with the system's portal descriptions and GTK's settings schemas, for as long as the
// object lives.
class RealFileChooser {
public:
    RealFileChooser();
    ~RealFileChooser();
    RealFileChooser(const RealFileChooser &) = delete;
    RealFileChooser &operator=(const RealFileChooser &) = delete;

    // Whether both answer on the bus; false where they are not installed.
    bool isRunning() const { return m_running; }

    // The topmost window the window manager stacks (_NET_CLIENT_LIST_STACKING); 0 without one.
    static std::uint32_t topmostWindow();
    // Whether the keyboard is in the window or one of its own (a toolkit may focus a child of its
    // top-level window).
    static bool keyboardIsIn(std::uint32_t window);

private:
    pid_t m_backend = 0;
    pid_t m_portal = 0;
    bool m_running = false;
};
