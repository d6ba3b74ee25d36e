/*
 * Builds the version label once from the build's version macro, then returns that cached copy.
 */
#include "AppConstants.h"

namespace AppConstants {

QString currentVersion() {
    static const QString version = [] {
        const QString number = QStringLiteral(TOLVIN_VERSION);
        return number.isEmpty() ? QStringLiteral("-") : u'v' + number;
    }();
    return version;
}

} // namespace AppConstants
