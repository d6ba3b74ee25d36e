#pragma once

#include <QString>

namespace AppConstants {

// "v" followed by the project's version, or "-" when the build carries none. Worked out once.
QString currentVersion();

} // namespace AppConstants
