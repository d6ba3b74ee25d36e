// Holds listening TCP sockets for the port tests and benchmarks.
//   port_listener [--user NAME] SOCKET... [-- ANY...]
// SOCKET is "4:ADDRESS" (IPv4), "6:ADDRESS" (IPv6 only) or "46:ADDRESS4,ADDRESS6" (one port on both), each
// on a port the system picks. Drops to the user NAME when given, prints the ports, blank-separated, as
// one line and waits for a signal. Arguments after "--" are ignored.
#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string &what) {
    std::fprintf(stderr, "port_listener: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

// A listening socket on the port (0: any), or -1 when the port is taken.
int listenOn(int family, const std::string &address, int port) {
    const int fd = socket(family, SOCK_STREAM, 0);
    if (fd < 0) {
        fail("socket");
    }
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (family == AF_INET) {
        auto *ipv4 = reinterpret_cast<sockaddr_in *>(&storage);
        ipv4->sin_family = AF_INET;
        ipv4->sin_port = htons(port);
        if (inet_pton(AF_INET, address.c_str(), &ipv4->sin_addr) != 1) {
            fail("address " + address);
        }
        length = sizeof *ipv4;
    } else {
        const int on = 1;
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        auto *ipv6 = reinterpret_cast<sockaddr_in6 *>(&storage);
        ipv6->sin6_family = AF_INET6;
        ipv6->sin6_port = htons(port);
        if (inet_pton(AF_INET6, address.c_str(), &ipv6->sin6_addr) != 1) {
            fail("address " + address);
        }
        length = sizeof *ipv6;
    }
    if (bind(fd, reinterpret_cast<sockaddr *>(&storage), length) != 0) {
        if (errno == EADDRINUSE && port != 0) {
            close(fd);
            return -1;
        }
        fail("bind " + address);
    }
    if (listen(fd, 16) != 0) {
        fail("listen");
    }
    return fd;
}

int portOf(int fd) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    getsockname(fd, reinterpret_cast<sockaddr *>(&storage), &length);
    return storage.ss_family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in *>(&storage)->sin_port)
                                        : ntohs(reinterpret_cast<sockaddr_in6 *>(&storage)->sin6_port);
}

int listenOnBoth(const std::string &addresses) {
    const std::string::size_type comma = addresses.find(',');
    if (comma == std::string::npos) {
        fail("46 needs ADDRESS4,ADDRESS6");
    }
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int ipv4 = listenOn(AF_INET, addresses.substr(0, comma), 0);
        if (listenOn(AF_INET6, addresses.substr(comma + 1), portOf(ipv4)) >= 0) {
            return ipv4;
        }
        close(ipv4);
    }
    fail("no port free on both families");
}

} // namespace

int main(int argc, char **argv) {
    const pid_t parent = getppid();
    const char *user = nullptr;
    std::vector<int> ports;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (argument == "--") {
            break;
        }
        if (argument == "--user" && index + 1 < argc) {
            user = argv[++index];
        } else if (argument.rfind("46:", 0) == 0) {
            ports.push_back(portOf(listenOnBoth(argument.substr(3))));
        } else if (argument.rfind("4:", 0) == 0) {
            ports.push_back(portOf(listenOn(AF_INET, argument.substr(2), 0)));
        } else if (argument.rfind("6:", 0) == 0) {
            ports.push_back(portOf(listenOn(AF_INET6, argument.substr(2), 0)));
        } else {
            fail("unknown argument " + argument);
        }
    }
    if (user) {
        const passwd *account = getpwnam(user);
        if (!account || setgroups(0, nullptr) != 0 || setgid(account->pw_gid) != 0 ||
            setuid(account->pw_uid) != 0) {
            fail("cannot become " + std::string(user));
        }
    }
    // Ends with the test that started it, however the test ends (set after the change of user, which
    // clears it).
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) {
        fail("its parent has ended");
    }
    std::string line;
    for (const int port : ports) {
        line += (line.empty() ? "" : " ") + std::to_string(port);
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    for (;;) {
        pause();
    }
}
