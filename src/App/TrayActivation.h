#pragma once

// What the tray's word of a click on the icon means. The tray tells of a click only after its press, and
// the application may have seen that press already and closed the popover for it: a press it could not
// place (under X11, before any click told where the icon is), or the press that took the activation from
// the popover (under Wayland, which tells of no press elsewhere). The tray's next word is then that same
// press's and leaves the popover closed, unless a press seen after the close or a show of the popover came
// first. No time decides: the tray may tell of the click as late as it likes.
class TrayActivation {
public:
    enum class Action { Open, Close, None };

    // The popover closed; whether the press that closed it may have been on the icon.
    void popoverClosed(bool byPressThatMayBeOnTheIcon) {
        m_untold = byPressThatMayBeOnTheIcon ? Untold::ClosingPress : Untold::Nothing;
    }
    // The tray asks for the icon's menu, on a press on the icon, which closes the popover where it was
    // shown. Where the tray turns a click into the menu, that click may be the first of a double click,
    // whose second press the tray tells of as an activation: that word is of the click that closed it.
    void menuAsked(bool closedThePopover, bool trayTurnsClickIntoMenu) {
        m_untold = closedThePopover && trayTurnsClickIntoMenu ? Untold::DoubleClick : Untold::Nothing;
    }
    // A press the application saw, closing or not: the tray's next word is of that later press, unless it
    // is the second press on the icon of a double click the tray has yet to tell of.
    void pressSeen(bool onTheIcon) {
        if (!(onTheIcon && m_untold == Untold::DoubleClick))
            m_untold = Untold::Nothing;
    }
    void popoverShown() { m_untold = Untold::Nothing; }

    // The tray tells of a click on the icon while the popover is shown or not: what the popover does.
    Action activated(bool popoverShown);

private:
    // What closed the popover that the tray has not told of yet.
    enum class Untold { Nothing, ClosingPress, DoubleClick };
    Untold m_untold = Untold::Nothing;
};
