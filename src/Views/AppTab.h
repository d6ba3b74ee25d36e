#pragma once

// The two tabs of the list screen.
enum class AppTab { Environments, Ports };
