#include "ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char **environ;

namespace {

// Keeps the bytes of a string list alive for a char*[] handed to posix_spawn.
class CStringList {
public:
    explicit CStringList(const QStringList &strings) {
        m_storage.reserve(strings.size());
        for (const QString &string : strings) {
            m_storage.push_back(string.toLocal8Bit());
        }
        pointAtStorage();
    }
    explicit CStringList(const QList<QByteArray> &strings)
        : m_storage(strings.cbegin(), strings.cend()) {
        pointAtStorage();
    }
    char **data() { return m_pointers.data(); }

private:
    void pointAtStorage() {
        for (QByteArray &bytes : m_storage) {
            m_pointers.push_back(bytes.data());
        }
        m_pointers.push_back(nullptr);
    }

    std::vector<QByteArray> m_storage;
    std::vector<char *> m_pointers;
};

// File actions that leave the child nothing but 0, 1, 2 and what the actions added before give it:
// descriptors the application inherited without close-on-exec must not reach children that outlive it.
class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&m_actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&m_actions); }
    SpawnActions(const SpawnActions &) = delete;
    SpawnActions &operator=(const SpawnActions &) = delete;

    posix_spawn_file_actions_t *get() { return &m_actions; }
    // Standard input is opened last, so that it cannot replace a descriptor the actions before moved.
    const posix_spawn_file_actions_t *closingTheRest() {
        posix_spawn_file_actions_addopen(&m_actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addclosefrom_np(&m_actions, STDERR_FILENO + 1);
        return &m_actions;
    }

private:
    posix_spawn_file_actions_t m_actions;
};

// Starts the child in a session of its own, without a controlling terminal, standard input on
// /dev/null: the terminal that started the application stays its own (its foreground group, its keys,
// Ctrl+C), whatever a child does, an interactive shell included. The child leads a new process group
// of its own id. Gives posix_spawn's error.
int spawnInOwnSession(pid_t *pid, const QString &program, const QStringList &arguments, SpawnActions &actions,
                      char *const environment[]) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    const QByteArray path = program.toLocal8Bit();
    CStringList argv(QStringList{program} + arguments);
    const int error =
        posix_spawn(pid, path.constData(), actions.closingTheRest(), &attributes, argv.data(), environment);
    posix_spawnattr_destroy(&attributes);
    return error;
}

// As spawnInOwnSession() with standard output and error on the two descriptors and the application's
// environment, and the kernel's SIGKILL to the child when the calling thread ends. posix_spawn cannot ask
// for that signal: the child is forked, and does only what is safe between fork and exec in a process
// with threads. Gives the error that kept the program from starting.
int forkEndingWithCaller(pid_t *pid, const QString &program, const QStringList &arguments, int outputFd,
                         int errorFd) {
    const QByteArray path = program.toLocal8Bit();
    CStringList argv(QStringList{program} + arguments);
    rlimit files{};
    const int lastFd = getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
                           ? int(std::min<rlim_t>(files.rlim_cur, 1 << 20))
                           : 1 << 16;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        return errno;
    }
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        // The parent may have ended before the signal was asked for: then nothing would come.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) {
            _exit(127);
        }
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
        for (const auto &[from, to] : {std::pair{outputFd, STDOUT_FILENO}, std::pair{errorFd, STDERR_FILENO},
                                       std::pair{input, STDIN_FILENO}}) {
            if (from == to ? fcntl(from, F_SETFD, 0) != 0 : dup2(from, to) < 0) {
                const int error = errno;
                (void)!write(report[1], &error, sizeof error);
                _exit(127);
            }
        }
        // Nothing but 0, 1 and 2 reaches the program; the report pipe closes with the exec.
        if (syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */) != 0) {
            for (int fd = 3; fd < lastFd; ++fd) {
                if (fd != report[1]) {
                    fcntl(fd, F_SETFD, FD_CLOEXEC);
                }
            }
        }
        execve(path.constData(), argv.data(), environ);
        const int error = errno;
        (void)!write(report[1], &error, sizeof error);
        _exit(127);
    }
    const int forkError = child < 0 ? errno : 0;
    close(report[1]);
    if (child < 0) {
        close(report[0]);
        return forkError;
    }
    int error = 0;
    ssize_t count = 0;
    do {
        count = read(report[0], &error, sizeof error);
    } while (count < 0 && errno == EINTR);
    close(report[0]);
    if (count == ssize_t(sizeof error)) {
        waitpid(child, nullptr, 0);
        return error;
    }
    *pid = child;
    return 0;
}

QString describe(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

void waitForExit(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

int startTimer(std::chrono::milliseconds timeout) {
    const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    // A time of zero would disarm the timer: the shortest one stands for it.
    const long long nanoseconds =
        std::max<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(timeout).count(), 1);
    itimerspec expiry{};
    expiry.it_value.tv_sec = time_t(nanoseconds / 1'000'000'000);
    expiry.it_value.tv_nsec = long(nanoseconds % 1'000'000'000);
    if (timerfd_settime(fd, 0, &expiry, nullptr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

ChildProcess::TimeOutStarter timeOutStarter;

} // namespace

namespace ChildProcess {

std::optional<Result> run(const QString &program, const QStringList &arguments, ErrorOutput errors,
                          std::optional<std::chrono::milliseconds> timeout) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    const int timer = !timeout ? -1 : timeOutStarter ? timeOutStarter(*timeout) : startTimer(*timeout);
    if (timeout && timer < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return std::nullopt;
    }
    SpawnActions actions;
    posix_spawn_file_actions_adddup2(actions.get(), pipeFds[1], STDOUT_FILENO);
    if (errors == ErrorOutput::Discard) {
        posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    const int spawnError = spawnInOwnSession(&pid, program, arguments, actions, environ);
    close(pipeFds[1]);
    if (spawnError != 0) {
        close(pipeFds[0]);
        if (timer >= 0) {
            close(timer);
        }
        return std::nullopt;
    }

    Result result;
    char buffer[16384];
    for (;;) {
        if (timer >= 0) {
            // The time-out ends the run even while the program goes on writing.
            pollfd ready[2] = {{pipeFds[0], POLLIN, 0}, {timer, POLLIN, 0}};
            if (poll(ready, 2, -1) < 0 && errno == EINTR) {
                continue;
            }
            if (ready[1].revents != 0) {
                result.timedOut = true;
                break;
            }
        }
        const ssize_t count = read(pipeFds[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        result.output.append(buffer, count);
    }
    close(pipeFds[0]);
    if (timer >= 0) {
        close(timer);
    }

    if (result.timedOut) {
        ::kill(pid, SIGTERM);
        for (int waited = 0; waited < 100; ++waited) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                return result;
            }
            usleep(10'000);
        }
        ::kill(pid, SIGKILL);
    }
    waitForExit(pid);
    return result;
}

void setTimeOutStarter(TimeOutStarter starter) {
    timeOutStarter = std::move(starter);
}

Launch startDetached(const QString &program, const QStringList &arguments, const QString &workingDirectory,
                     const QList<QByteArray> &environment, int outputFd) {
    SpawnActions actions;
    posix_spawn_file_actions_adddup2(actions.get(), outputFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(actions.get(), outputFd, STDERR_FILENO);
    const QByteArray directory = workingDirectory.toLocal8Bit();
    posix_spawn_file_actions_addchdir_np(actions.get(), directory.constData());

    CStringList envp(environment);
    pid_t pid = 0;
    const int spawnError = spawnInOwnSession(&pid, program, arguments, actions, envp.data());
    if (spawnError != 0) {
        return {0, describe(spawnError)};
    }
    std::thread([pid] { waitForExit(pid); }).detach();
    return {pid, {}};
}

PipedLaunch startWithPipes(const QString &program, const QStringList &arguments, Lifetime lifetime) {
    int output[2] = {-1, -1};
    int errors[2] = {-1, -1};
    int exit[2] = {-1, -1};
    const auto closeAll = [&] {
        for (int fd : {output[0], output[1], errors[0], errors[1], exit[0], exit[1]}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    };
    if (pipe2(output, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC) != 0 || pipe2(exit, O_CLOEXEC) != 0) {
        const int error = errno;
        closeAll();
        return {0, -1, -1, -1, describe(error)};
    }
    pid_t pid = 0;
    int spawnError = 0;
    if (lifetime == Lifetime::EndsWithCaller) {
        spawnError = forkEndingWithCaller(&pid, program, arguments, output[1], errors[1]);
    } else {
        SpawnActions actions;
        posix_spawn_file_actions_adddup2(actions.get(), output[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(actions.get(), errors[1], STDERR_FILENO);
        spawnError = spawnInOwnSession(&pid, program, arguments, actions, environ);
    }
    if (spawnError != 0) {
        closeAll();
        return {0, -1, -1, -1, describe(spawnError)};
    }
    close(output[1]);
    close(errors[1]);
    for (int fd : {output[0], errors[0], exit[0]}) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    std::thread([pid, exitWriter = exit[1]] {
        waitForExit(pid);
        close(exitWriter);
    }).detach();
    return {pid, output[0], errors[0], exit[0], {}};
}

} // namespace ChildProcess
