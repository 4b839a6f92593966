/*
 * Implements the header's socket calls on POSIX poll and non-blocking flags. Each of the three
 * operations first waits through waitFor, which takes the earlier of the per-call timeout and the
 * WaitLimits deadline and polls in slices of at most WAIT_SLICE_MS, checking the stop flag before
 * each slice. waitError turns a wait that did not become ready into a CoreError. connectAddress
 * hands back a socket in blocking mode, so send and recv pass MSG_DONTWAIT on each call and treat
 * EAGAIN after a ready poll as a reason to wait again. TcpSocket owns its descriptor and closes it
 * on destruction or move-assignment.
 */
#include "platform/tcp_socket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/error_names.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int WAIT_SLICE_MS = 1000;

enum class WaitOutcome { Ready, Expired, Stopped, Failed };

struct WaitResult {
    WaitOutcome outcome;
    short revents = 0;
    int err = 0;
};

// Polls for `events` for up to timeout_ms, in slices of at most one second,
// giving up early when the stop flag is raised or the overall deadline passes.
WaitResult waitFor(int fd, short events, int timeout_ms, const WaitLimits& limits) {
    // The per-call timeout starts now and is cut to the overall deadline: with timeout_ms 5000 and
    // a deadline 2 s away, the wait ends after 2 s.
    const Clock::time_point until = std::min(Clock::now() + std::chrono::milliseconds(timeout_ms), limits.deadline);
    for (;;) {
        // Checked before every slice, so a raised stop flag is seen within about a second even
        // while poll is waiting.
        if (limits.stop && limits.stop->load()) return {WaitOutcome::Stopped};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        // duration_cast truncates, so less than one millisecond left counts as expired rather than
        // as a zero-length poll.
        if (left <= 0) return {WaitOutcome::Expired};
        pollfd p{fd, events, 0};
        // With 2500 ms left this polls 1000, 1000 and then 500 ms; a poll that returns 0 loops
        // back and the time left is worked out again.
        int slice = static_cast<int>(std::min<long long>(left, WAIT_SLICE_MS));
        int r = ::poll(&p, 1, slice);
        if (r < 0) {
            // A signal that interrupts poll restarts the loop, which checks the stop flag and the
            // time left again instead of failing.
            if (errno == EINTR) continue;
            return {WaitOutcome::Failed, 0, errno};
        }
        // revents may hold POLLERR, POLLHUP or POLLNVAL instead of the requested event, so callers
        // inspect it.
        if (r > 0) return {WaitOutcome::Ready, p.revents, 0};
    }
}

// Failed carries the errno from poll; stop and expiry have errors of their own.
CoreError waitError(const WaitResult& w) {
    if (w.outcome == WaitOutcome::Stopped) return CoreError::ConnectStopped;
    if (w.outcome == WaitOutcome::Expired) return CoreError::Timeout;
    return errorFromErrno(w.err);
}

// Reads the current flags and changes only O_NONBLOCK.
bool setBlocking(int fd, bool blocking) {
    int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0) return false;
    flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return ::fcntl(fd, F_SETFL, flags) == 0;
}

// Errors of an immediate connect, by the names the caller expects.
CoreError immediateConnectError(int err) {
    if (err == ENOBUFS) return CoreError::SystemResources;
    return errorFromErrno(err);
}

}  // namespace

// Closes the descriptor held before taking over o's and leaves o empty; self-assignment is skipped
// so the descriptor is not closed under itself.
TcpSocket& TcpSocket::operator=(TcpSocket&& o) noexcept {
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = o.fd_;
        o.fd_ = -1;
    }
    return *this;
}

TcpSocket::~TcpSocket() {
    if (fd_ >= 0) ::close(fd_);
}

Result<TcpSocket> connectAddress(const ResolvedAddress& address, int timeout_ms, const WaitLimits& limits) {
    // sock owns the descriptor from here on, so every early return below closes it; SOCK_CLOEXEC
    // keeps it out of child processes.
    TcpSocket sock(::socket(address.family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
    if (!sock.valid()) return errorFromErrno(errno);
    // Non-blocking so connect returns at once with EINPROGRESS, and the wait below can apply the
    // timeout and the stop flag.
    if (!setBlocking(sock.fd(), false)) return CoreError::ConnectFailed;
    const auto* sa = reinterpret_cast<const sockaddr*>(address.addr.data());
    if (::connect(sock.fd(), sa, static_cast<socklen_t>(address.addr.size())) != 0 && errno != EINPROGRESS) {
        return immediateConnectError(errno);
    }
    WaitResult w = waitFor(sock.fd(), POLLOUT, timeout_ms, limits);
    if (w.outcome != WaitOutcome::Ready) {
        // A failed poll reports ConnectFailed rather than the errno of poll; stop and expiry keep
        // their own errors.
        return w.outcome == WaitOutcome::Failed ? CoreError::ConnectFailed : waitError(w);
    }
    // A non-blocking connect finishes as writability, an error or a hangup; any other ready event
    // counts as a failure.
    if (!(w.revents & (POLLOUT | POLLERR | POLLHUP))) return CoreError::ConnectFailed;
    int pending = 0;
    socklen_t len = sizeof pending;
    // SO_ERROR holds the outcome of the connect; 0 means it succeeded.
    if (::getsockopt(sock.fd(), SOL_SOCKET, SO_ERROR, &pending, &len) != 0) return CoreError::ConnectFailed;
    if (pending == ETIMEDOUT) return CoreError::Timeout;
    if (pending != 0) return CoreError::ConnectFailed;
    if (!setBlocking(sock.fd(), true)) return CoreError::ConnectFailed;
    return sock;
}

Status socketSendAll(const TcpSocket& sock, const uint8_t* data, std::size_t len, int timeout_ms,
                     const WaitLimits& limits) {
    std::size_t sent = 0;
    while (sent < len) {
        WaitResult w = waitFor(sock.fd(), POLLOUT, timeout_ms, limits);
        if (w.outcome != WaitOutcome::Ready) return waitError(w);
        if (w.revents & POLLNVAL) return CoreError::ConnectFailed;
        // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE error instead of SIGPIPE;
        // MSG_DONTWAIT keeps a send from blocking past the wait.
        ssize_t n = ::send(sock.fd(), data + sent, len - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            // Readiness can be stale; the loop waits again with a fresh timeout_ms, so the timeout
            // bounds each wait, while limits.deadline bounds the whole send.
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return errorFromErrno(errno);
        }
        if (n == 0) return CoreError::ConnectFailed;
        // Partial sends move forward: 10000 bytes sent as 6000 and then 4000 take two waits.
        sent += static_cast<std::size_t>(n);
    }
    return {};
}

Result<std::size_t> socketRecvSome(const TcpSocket& sock, uint8_t* buf, std::size_t cap, int timeout_ms,
                                   const WaitLimits& limits) {
    for (;;) {
        WaitResult w = waitFor(sock.fd(), POLLIN, timeout_ms, limits);
        if (w.outcome != WaitOutcome::Ready) return waitError(w);
        if (w.revents & POLLNVAL) return CoreError::ConnectFailed;
        // MSG_DONTWAIT keeps the socket, blocking since connect, from stalling past the wait; 0 is
        // passed up unchanged as the peer's close.
        ssize_t n = ::recv(sock.fd(), buf, cap, MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return errorFromErrno(errno);
        }
        return static_cast<std::size_t>(n);
    }
}
