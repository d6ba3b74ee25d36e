/*
 * Maps a tray click to the popover's action, consuming any untold closing press.
 */
#include "TrayActivation.h"

#include <utility>

TrayActivation::Action TrayActivation::activated(bool popoverShown) {
    if (std::exchange(m_untold, Untold::Nothing) != Untold::Nothing)
        return Action::None;
    return popoverShown ? Action::Close : Action::Open;
}
