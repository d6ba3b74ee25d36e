#include "TrayActivation.h"

#include <utility>

TrayActivation::Action TrayActivation::activated(bool popoverShown) {
    if (std::exchange(m_closingPressUntold, false))
        return Action::None;
    return popoverShown ? Action::Close : Action::Open;
}
