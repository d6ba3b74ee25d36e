#pragma once

#include <cstdint>

class QWindow;

// The keyboard for a window that no window manager manages (an unmanaged, override-redirect window, which
// a window manager never focuses): taken when it shows, and given back to the window that had it when it
// goes, unless the keyboard has moved on since. Without an X11 display the window is only asked to be
// activated.
class KeyboardFocus {
public:
    void take(QWindow *window);
    void giveBack();
    // For a window that goes because of a click elsewhere: the keyboard goes where the click sends it. A
    // focus given back now would be newer than the window manager's answer to that click, which the X
    // server would then ignore.
    void leave();

private:
    uint32_t m_window = 0;
    uint32_t m_previous = 0;
    uint8_t m_previousRevertTo = 0;
};
