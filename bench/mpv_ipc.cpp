/*
 * Asks a running mpv for one property over its Unix-socket JSON interface. It connects, sends one
 * get_property request tagged request_id 1, and reads lines until the one carrying that id. It
 * then parses the number after "data":. Socket closes its descriptor on every return path.
 */
#include "bench/mpv_ipc.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <charconv>
#include <cstring>

namespace {

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

bool connectTo(const Socket& s, const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path must hold the path and its terminating NUL, so a path as long as the buffer is
    // refused.
    if (path.size() >= sizeof(addr.sun_path)) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return ::connect(s.fd(), reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0;
}

// Lines mpv sends until the one answering request 1 (events may come first).
std::string readReply(const Socket& s) {
    std::string got;
    char buf[4096];
    // At most 20 rounds of up to 50 ms, about a second. Each round rescans all text received so
    // far from the start.
    for (int waited = 0; waited < 1000; waited += 50) {
        pollfd p{s.fd(), POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = ::recv(s.fd(), buf, sizeof(buf), 0);
        if (n <= 0) return {};
        got.append(buf, static_cast<size_t>(n));
        for (size_t start = 0, end; (end = got.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string line = got.substr(start, end - start);
            if (line.find("\"request_id\":1") != std::string::npos) return line;
        }
    }
    return {};
}

}  // namespace

double mpvNumberProperty(const std::string& socketPath, const std::string& name) {
    Socket s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (s.fd() < 0 || !connectTo(s, socketPath)) return -1;
    const std::string request = "{\"command\":[\"get_property\",\"" + name + "\"],\"request_id\":1}\n";
    // MSG_NOSIGNAL makes a closed socket an error return instead of SIGPIPE.
    if (::send(s.fd(), request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return -1;
    const std::string reply = readReply(s);
    const size_t at = reply.find("\"data\":");
    if (at == std::string::npos || reply.find("\"error\":\"success\"") == std::string::npos) return -1;
    double value = -1;
    const char* first = reply.c_str() + at + 7;
    // For {"data":12.5,"request_id":1,"error":"success"} this parses 12.5; a string or null value
    // fails and gives -1.
    const auto [ptr, ec] = std::from_chars(first, reply.c_str() + reply.size(), value);
    return ec == std::errc() && ptr != first ? value : -1;
}
