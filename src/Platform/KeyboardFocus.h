#pragma once

#include <cstdint>

class QWindow;

// The keyboard for a window that no window manager manages (an unmanaged, override-redirect window, which
// a window manager never focuses): taken when it shows, and given back to the window that had it on every
// way the window goes but a workspace switch, so that the keyboard ends where the window manager believes it
// is. Without an X11 display the window is only asked to be activated.
class KeyboardFocus {
public:
    void take(QWindow *window);
    // Gives it back now, unless another window has taken it meanwhile.
    void giveBack();
    // For a window that goes because of a press elsewhere: given back as of the moment it was taken, so
    // that any focus given since (a window manager's answer to the press) stands, whether it comes before
    // or after this one.
    void giveBackAsOfTaking();
    // For a window that goes because another workspace shows: the window that had the keyboard stays on
    // the workspace left behind, where the window manager may not have hidden it yet, and the keyboard
    // given to it there would stay with it unknown to the window manager. The keyboard is left to the
    // window manager.
    void letGo();

    // Whether the window manager has yet to answer the going of a window it managed (a panel that just
    // closed): it still names as the active window one that no longer shows, or the keyboard is with no
    // window. Its answer gives the keyboard to a window of its choice, also when another took it meanwhile.
    // False where no window manager names the active window.
    static bool windowManagerHasYetToAnswer();

    // The X server's time now, which it stamps a property change with; the current time (0) where that
    // cannot be read.
    static uint32_t serverTime();

private:
    void giveBackAt(uint32_t time);

    uint32_t m_window = 0;
    uint32_t m_previous = 0;
    uint8_t m_previousRevertTo = 0;
    uint32_t m_takenAt = 0;
};
