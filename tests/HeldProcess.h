#pragma once

#include <sys/types.h>

// A process the test started ("sleep"), for records that need the id of a live process. Until it is
// reaped, an id names its process and no other, even after that process ended: the id stays the test's
// own as long as this object lives, so whatever the code under test does to it reaches no process of the
// machine. Started at the first pid(); killed and reaped when destroyed.
class HeldProcess {
public:
    HeldProcess() = default;
    ~HeldProcess();
    HeldProcess(const HeldProcess &) = delete;
    HeldProcess &operator=(const HeldProcess &) = delete;

    pid_t pid();

private:
    pid_t m_pid = 0;
};
