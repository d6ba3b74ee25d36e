#pragma once

#include <cstdint>

class QWindow;

// The keyboard for a window that no window manager manages (an unmanaged, override-redirect window, which
// a window manager never focuses): taken when it shows, and given back to the window that had it on every
// way the window goes, so that the keyboard ends where the window manager believes it is. Without an X11
// display the window is only asked to be activated.
class KeyboardFocus {
public:
    void take(QWindow *window);
    // Gives it back now, unless another window has taken it meanwhile.
    void giveBack();
    // For a window that goes because of a press elsewhere, stamped by the X server at pressTime: given back
    // as of just before that press. A window manager that focuses what was pressed does so as of the press
    // itself, so its focus stands whether it comes before or after this one.
    void giveBackBefore(uint32_t pressTime);

private:
    void giveBackAt(uint32_t time);

    uint32_t m_window = 0;
    uint32_t m_previous = 0;
    uint8_t m_previousRevertTo = 0;
};
