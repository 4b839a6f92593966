#include "platform/single_instance.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "foundation/monotonic_clock.h"

namespace {
constexpr char kRaiseRequest = 'R';
constexpr char kRaiseAnswer = 'K';

std::string lockPathOf(const std::string& configPath) { return configPath + ".lock"; }

std::string osReason(int err) {
    char buf[128];
    return std::string(strerror_r(err, buf, sizeof buf));
}

// The socket name both starts derive from the lock file: its resolved path
// (two spellings of one folder meet), hashed into the abstract namespace,
// which needs no file (portable folders may sit on file systems without
// sockets) and vanishes with the process. The user id keeps users apart.
sockaddr_un socketAddress(const std::string& configPath, socklen_t* length) {
    const std::string lock = lockPathOf(configPath);
    char resolved[PATH_MAX];
    const std::string key = realpath(lock.c_str(), resolved) ? std::string(resolved) : lock;
    uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : key) hash = (hash ^ c) * 1099511628211ull;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    char name[sizeof addr.sun_path - 1];
    const int n = std::snprintf(name, sizeof name, "halvorine-vivuvoz-%u-%016llx", static_cast<unsigned>(getuid()),
                                static_cast<unsigned long long>(hash));
    std::memcpy(addr.sun_path + 1, name, static_cast<size_t>(n));  // sun_path[0] = 0: abstract
    *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<size_t>(n));
    return addr;
}

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}
}  // namespace

SingleInstance::~SingleInstance() {
    closeFd(listenFd_);
    closeFd(lockFd_);  // releases the lock; the file stays for the next start
}

SingleInstance::Claim SingleInstance::claim(const std::string& configPath) {
    const std::string lock = lockPathOf(configPath);
    lockFd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0) {
        failure_ = "cannot open " + lock + ": " + osReason(errno);
        return Claim::Failed;
    }
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        closeFd(lockFd_);
        if (err == EWOULDBLOCK) return Claim::AlreadyRunning;
        failure_ = "cannot lock " + lock + ": " + osReason(err);
        return Claim::Failed;
    }
    socklen_t length = 0;
    const sockaddr_un addr = socketAddress(configPath, &length);
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<const sockaddr*>(&addr), length) != 0 ||
        ::listen(listenFd_, 8) != 0) {
        // Still the only program on this file; a later start just cannot reach it.
        failure_ = "cannot listen for later starts: " + osReason(errno);
        closeFd(listenFd_);
    }
    return Claim::First;
}

int SingleInstance::takeRequests() {
    int taken = 0;
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return taken;  // EAGAIN: none left
        }
        // The request byte needs no reading: a connection is the request. The
        // answer is one byte into an empty socket buffer, so it never blocks.
        const char answer = kRaiseAnswer;
        (void)::send(fd, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        ::close(fd);
        ++taken;
    }
}

bool askRunningInstanceToRaise(const std::string& configPath, int timeoutMs, std::string* why) {
    socklen_t length = 0;
    const sockaddr_un addr = socketAddress(configPath, &length);
    const int64_t end = monotonicMs() + timeoutMs;
    int fd = -1;
    // The first start takes its lock a moment before it listens: a refused
    // connection is tried again until the time is up.
    for (;;) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            *why = "cannot make a socket: " + osReason(errno);
            return false;
        }
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), length) == 0) break;
        const int err = errno;
        ::close(fd);
        if (monotonicMs() >= end) {
            *why = "the running program does not answer (" + osReason(err) + ")";
            return false;
        }
        ::usleep(50 * 1000);
    }
    const char request = kRaiseRequest;
    (void)::send(fd, &request, 1, MSG_NOSIGNAL);
    pollfd p{fd, POLLIN, 0};
    char answer = 0;
    const int64_t left = end - monotonicMs();
    const bool answered = ::poll(&p, 1, static_cast<int>(left > 0 ? left : 0)) == 1 &&
                          ::recv(fd, &answer, 1, 0) == 1 && answer == kRaiseAnswer;
    ::close(fd);
    if (!answered) *why = "the running program does not answer";
    return answered;
}
