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

    // How the user ends the chooser without a choice: Escape, the close button of its window's frame (the
    // window manager's close, asked for as a pager asks), or its Cancel button (Alt+C, its mnemonic).
    enum class Ending { Escape, CloseButton, CancelButton };
    // Ends the chooser's window, which has the keyboard, that way and waits until it has gone. Where it
    // stays, stops the back end, so that the portal still answers the application that waits for it, and
    // gives false.
    bool end(Ending ending, std::uint32_t window);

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
