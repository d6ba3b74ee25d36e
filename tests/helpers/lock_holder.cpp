// Holds the single-instance lock of a bundle identifier for the lock and launcher tests.
//   lock_holder BUNDLE_ID [PROGRAM ARGUMENT...]
// Takes the lock, starts PROGRAM (when given) as a plain fork and exec that inherits every descriptor
// left open, prints "held" and the child's process id (0 without one) as one line and waits until
// standard input closes.
#include "Platform/SingleInstanceLock.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: lock_holder BUNDLE_ID [PROGRAM ARGUMENT...]\n");
        return 2;
    }
    SingleInstanceLock lock(QString::fromLocal8Bit(argv[1]));
    if (lock.tryAcquire() != SingleInstanceLock::Result::Acquired) {
        std::fprintf(stderr, "lock_holder: lock not taken\n");
        return 1;
    }
    pid_t child = 0;
    if (argc > 2) {
        child = fork();
        if (child == 0) {
            execvp(argv[2], argv + 2);
            _exit(127);
        }
    }
    std::printf("held %d\n", static_cast<int>(child));
    std::fflush(stdout);
    char buffer[64];
    while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    return 0;
}
