/*
 * SimCamera runs the Python simulator as a child process and talks to it only over HTTP, through
 * the same httpPost the tests check. CaptureServer is a one-shot loopback listener whose
 * background thread takes one connection, records the request and sends the canned reply.
 * request() and the destructor both join that thread, so the recorded bytes are read only after
 * the thread has finished with them.
 */
#include "tests/connection/sim_camera.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/connection/http_client.h"

SimCamera::SimCamera(const std::vector<std::string>& options) {
    std::vector<std::string> argv{systemPython(), simScript("onvif_camera.py")};
    argv.insert(argv.end(), options.begin(), options.end());
    // Scans option pairs for "--host" so that authority() names the address the simulator binds;
    // the last pair wins, and a trailing "--host" with no value is ignored.
    for (std::size_t i = 0; i + 1 < options.size(); ++i) {
        if (options[i] == "--host") host_ = options[i + 1];
    }
    // ready() reports whether this returned a positive port.
    port_ = child_.startAndWaitReady(argv);
}

SimCamera::~SimCamera() { child_.stop(); }

std::string SimCamera::authority() const {
    // A colon marks an IPv6 literal, which must be bracketed: host "::1" with port 8080 gives
    // "[::1]:8080".
    const std::string host = host_.find(':') != std::string::npos ? "[" + host_ + "]" : host_;
    return host + ":" + std::to_string(port_);
}

std::string SimCamera::deviceUrl() const { return "http://" + authority() + "/onvif/device_service"; }

bool SimCamera::control(const nlohmann::json& command) {
    HttpResponse r = httpPost("http://" + authority() + "/_control", "application/json", command.dump());
    return r.ok() && r.status == 200;
}

nlohmann::json SimCamera::log() {
    HttpResponse r = httpPost("http://" + authority() + "/_log", "application/json", "");
    if (!r.ok()) return nlohmann::json::array();
    // Parsing with exceptions turned off yields a discarded value for an unreadable body instead
    // of throwing.
    return nlohmann::json::parse(r.body, nullptr, false);
}

std::vector<std::string> SimCamera::operations() {
    std::vector<std::string> ops;
    // Entries without an "op" field give an empty string.
    for (const auto& e : log()) ops.push_back(e.value("op", ""));
    return ops;
}

CaptureServer::CaptureServer(std::string reply) : reply_(std::move(reply)) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // On any failure port_ stays 0 and no thread starts, which callers detect through port() > 0.
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_fd_, 4) != 0 ||
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        return;
    }
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] {
        int fd = ::accept(listen_fd_, nullptr, nullptr);
        if (fd < 0) return;
        std::string got;
        char buf[4096];
        for (;;) {
            // Reads until the head has ended and the Content-Length body is complete; only the
            // exact spelling "Content-Length: " is looked for. With the blank line at offset 100
            // and a length of 7, it stops once 100 + 4 + 7 = 111 bytes are held.
            std::size_t end = got.find("\r\n\r\n");
            if (end != std::string::npos) {
                std::size_t cl = got.find("Content-Length: ");
                std::size_t need = cl == std::string::npos ? 0 : std::stoul(got.substr(cl + 16));
                if (got.size() >= end + 4 + need) break;
            }
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        request_ = got;
        (void)::send(fd, reply_.data(), reply_.size(), MSG_NOSIGNAL);
        ::close(fd);
    });
}

CaptureServer::~CaptureServer() {
    // Shutting down the listening socket makes an accept that is still blocked return, so the join
    // does not hang when no client ever connected.
    if (listen_fd_ >= 0) ::shutdown(listen_fd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    if (listen_fd_ >= 0) ::close(listen_fd_);
}

std::string CaptureServer::request() {
    if (thread_.joinable()) thread_.join();
    return request_;
}
