/*
 * Sets the soft open-files limit from the hard limit, capped at 10240, so raise() can also lower a
 * higher one.
 */
#include "OpenFilesLimit.h"

#include <algorithm>

namespace OpenFilesLimit {

rlim_t softLimitFor(rlim_t hardLimit) {
    return std::min<rlim_t>(hardLimit, 10240);
}

void raise() {
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    limit.rlim_cur = softLimitFor(limit.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace OpenFilesLimit
