#include "platform/standard_error.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// How standard error is written without waiting: a descriptor of our own
// (>= 0), or one of these.
constexpr int UNPREPARED = -1;
constexpr int WHEN_READY = -2;  // poll() first, then write(2) on fd 2
constexpr int SOCKET = -3;      // send(2) on fd 2 with MSG_DONTWAIT

std::atomic<int> way{UNPREPARED};

int chooseWay() {
    struct stat st {};
    if (::fstat(STDERR_FILENO, &st) != 0) return WHEN_READY;
    if (S_ISSOCK(st.st_mode)) return SOCKET;
    if (!S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode)) return WHEN_READY;
    // A new opening of the same pipe or terminal has flags of its own.
    const int fd = ::open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    return fd >= 0 ? fd : WHEN_READY;
}

int preparedWay() {
    int now = way.load(std::memory_order_acquire);
    if (now != UNPREPARED) return now;
    const int chosen = chooseWay();
    if (way.compare_exchange_strong(now, chosen, std::memory_order_acq_rel)) return chosen;
    if (chosen >= 0) ::close(chosen);  // another thread chose first
    return now;
}

ssize_t writePiece(int how, const char* text, std::size_t len) {
    if (how >= 0) return ::write(how, text, len);
    if (how == SOCKET) return ::send(STDERR_FILENO, text, len, MSG_DONTWAIT | MSG_NOSIGNAL);
    struct pollfd ready {STDERR_FILENO, POLLOUT, 0};
    if (::poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0) return -1;
    return ::write(STDERR_FILENO, text, len);
}
}  // namespace

void prepareStandardErrorNoWait() { preparedWay(); }

bool writeStandardErrorNoWait(const char* text, std::size_t len) {
    const int savedErrno = errno;
    const int how = preparedWay();
    bool all = true;
    while (len > 0) {
        const std::size_t piece = len < PIPE_BUF ? len : PIPE_BUF;
        const ssize_t n = writePiece(how, text, piece);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            all = false;
            break;
        }
        text += n;
        len -= static_cast<std::size_t>(n);
    }
    errno = savedErrno;
    return all;
}
