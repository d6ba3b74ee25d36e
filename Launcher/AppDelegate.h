#pragma once

namespace Tolvin_Launcher {

// The launcher's delegate: when launching has finished, starts the Tolvin application unless it runs
// already or is not installed, and then ends the program.
class AppDelegate {
public:
    // Waits until the start of the application has completed, whether it succeeded or not, and in every
    // case asks the application to quit.
    void applicationDidFinishLaunching();
};

} // namespace Tolvin_Launcher
