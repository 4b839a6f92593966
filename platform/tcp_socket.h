#pragma once
// Blocking TCP client sockets with bounded waits, for the core's HTTP client.
// Every wait is cut into slices of at most one second so that a caller's stop
// flag is seen promptly, and no wait runs past the caller's overall deadline.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/core_error.h"

// Bounds of every wait of one exchange: a stop flag (may be null) and an
// overall deadline on the steady clock.
struct WaitLimits {
    const std::atomic<bool>* stop = nullptr;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
};

// One resolved address (sockaddr bytes and family); see platform/resolver.h.
struct ResolvedAddress {
    int family = 0;
    std::vector<uint8_t> addr;
};

// An owned socket descriptor; closed on destruction.
class TcpSocket {
public:
    TcpSocket() = default;
    explicit TcpSocket(int fd) : fd_(fd) {}
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;
    TcpSocket(TcpSocket&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    TcpSocket& operator=(TcpSocket&& o) noexcept;
    ~TcpSocket();
    int fd() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// One connect attempt: non-blocking connect, wait up to timeout_ms for it,
// then back to blocking mode.
Result<TcpSocket> connectAddress(const ResolvedAddress& address, int timeout_ms, const WaitLimits& limits);

// Sends every byte; waits up to timeout_ms for writability before each send.
Status socketSendAll(const TcpSocket& sock, const uint8_t* data, std::size_t len, int timeout_ms,
                     const WaitLimits& limits);

// Waits up to timeout_ms for readability, then receives at most cap bytes.
// 0 means the peer closed the connection.
Result<std::size_t> socketRecvSome(const TcpSocket& sock, uint8_t* buf, std::size_t cap, int timeout_ms,
                                   const WaitLimits& limits);
