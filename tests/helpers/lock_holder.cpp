// Holds the single-instance lock of a bundle identifier for the lock and launcher tests.
//   lock_holder BUNDLE_ID [PROGRAM ARGUMENT...]
// Takes the lock, starts PROGRAM (when given) as a plain fork and exec that inherits every descriptor
// left open, prints "held" and the child's process id (0 without one) as one line once the child runs
// PROGRAM, and waits until standard input closes.
#include "Platform/SingleInstanceLock.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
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
        // Until its exec the child shares the lock's open file description: "held" waits for the exec,
        // which closes the pipe's end the child holds.
        int execDone[2];
        if (pipe2(execDone, O_CLOEXEC) != 0) {
            std::perror("lock_holder: pipe");
            return 1;
        }
        child = fork();
        if (child == 0) {
            execvp(argv[2], argv + 2);
            const char failed = 1;
            (void)!write(execDone[1], &failed, 1);
            _exit(127);
        }
        close(execDone[1]);
        char failed = 0;
        ssize_t got = 0;
        do {
            got = read(execDone[0], &failed, 1);
        } while (got < 0 && errno == EINTR);
        close(execDone[0]);
        if (child < 0 || got != 0) {
            std::fprintf(stderr, "lock_holder: %s not started\n", argv[2]);
            return 1;
        }
    }
    std::printf("held %d\n", static_cast<int>(child));
    std::fflush(stdout);
    char buffer[64];
    while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    return 0;
}
