#pragma once

#include "SessionWindowManager.h"

#include <QString>
#include <string>
#include <vector>

// How the session starts each window manager: its command line with the system's configuration and
// themes, and what it needs written in the throw-away HOME first.
namespace WindowManagerCommand {

std::vector<std::string> of(RealSession::WindowManager windowManager);
// The program a command runs (a shell's script: the name it is given).
QString program(const std::vector<std::string> &command);

} // namespace WindowManagerCommand
