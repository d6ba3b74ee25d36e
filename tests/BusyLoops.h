#pragma once

#include <sys/types.h>
#include <vector>

// Programs of the real session that spin without end while it lives, one for each processor that is idle
// when it starts: the machine is kept busy, and one already busy (a stress run's own loops) is not
// loaded further.
class BusyLoops {
public:
    BusyLoops();
    ~BusyLoops();
    BusyLoops(const BusyLoops &) = delete;
    BusyLoops &operator=(const BusyLoops &) = delete;

private:
    std::vector<pid_t> m_pids;
};
