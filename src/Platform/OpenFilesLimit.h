#pragma once

#include <sys/resource.h>

// The process's limit on open files.
namespace OpenFilesLimit {

// The soft limit to use for a given hard limit: the smaller of the hard limit and 10240, compared as
// unsigned values (so an unlimited hard limit gives 10240).
rlim_t softLimitFor(rlim_t hardLimit);

// Sets the soft limit to softLimitFor(hard limit), also when it was higher. Does nothing when the
// limits cannot be read; a refused change is ignored.
void raise();

} // namespace OpenFilesLimit
