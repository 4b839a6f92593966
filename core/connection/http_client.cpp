#include "core/connection/http_client.h"

#include <chrono>

#include "core/connection/http_response_reader.h"
#include "core/connection/url_helpers.h"
#include "foundation/integer_text.h"
#include "platform/resolver.h"
#include "platform/tcp_socket.h"

namespace {

std::optional<uint16_t> parsePort(std::string_view s) {
    std::optional<ParsedInteger> v = parseInteger(s, IntegerRules{10, false, DigitSeparators::None, 65535});
    if (!v) return std::nullopt;
    return static_cast<uint16_t>(v->magnitude);
}

HttpResponse failed(CoreError e) {
    HttpResponse r;
    r.error = e;
    return r;
}

// Tries each address in turn; the last attempt's error when none connects.
Result<TcpSocket> connectAny(const std::vector<ResolvedAddress>& addresses, const WaitLimits& limits) {
    CoreError last = CoreError::ConnectFailed;
    for (const ResolvedAddress& a : addresses) {
        Result<TcpSocket> s = connectAddress(a, HTTP_CONNECT_TIMEOUT_MS, limits);
        if (s) return s;
        last = s.error();
        if (last == CoreError::ConnectStopped) break;
    }
    return last;
}

// Host and port of an authority into out; an IPv6 literal stands in brackets
// and the port, if any, follows the closing one.
Status splitAuthority(std::string_view authority, HttpUrl& out) {
    std::string_view host = authority;
    std::optional<std::string_view> port_text;
    if (authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return CoreError::InvalidUrl;
        host = authority.substr(1, close - 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':') return CoreError::InvalidUrl;
        if (!after.empty()) port_text = after.substr(1);
    } else if (std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port_text = authority.substr(colon + 1);
    }
    if (port_text) {
        std::optional<uint16_t> port = parsePort(*port_text);
        if (!port) return CoreError::InvalidUrl;
        out.port = *port;
    }
    if (host.empty()) return CoreError::InvalidUrl;
    out.host = std::string(host);
    return {};
}

}  // namespace

Result<HttpUrl> parseHttpUrl(std::string_view url) {
    constexpr std::string_view scheme = "http://";
    if (url.size() < scheme.size() || url.substr(0, scheme.size()) != scheme) return CoreError::UnsupportedScheme;
    std::string_view rest = url.substr(scheme.size());
    std::size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    HttpUrl out;
    out.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    if (authority.empty()) return CoreError::InvalidUrl;
    if (Status s = splitAuthority(authority, out); !s) return s.error();
    return out;
}

std::string buildPostHead(const HttpUrl& url, std::string_view content_type, std::size_t body_len) {
    std::string head;
    head.reserve(128 + url.path.size() + url.host.size() + content_type.size());
    head += "POST ";
    head += url.path;
    head += " HTTP/1.1\r\n";
    head += "Host: ";
    head += urlHost(url.host);
    head += "\r\n";
    head += "Content-Type: ";
    head += content_type;
    head += "\r\n";
    head += "Content-Length: ";
    head += std::to_string(body_len);
    head += "\r\n";
    head += "Connection: close\r\n";
    head += "\r\n";
    return head;
}

HttpResponse httpPost(std::string_view url, std::string_view content_type, std::string_view body,
                      const std::atomic<bool>* stop) {
    return httpPostWithin(url, content_type, body, stop, HTTP_REQUEST_DEADLINE_MS);
}

HttpResponse httpPostWithin(std::string_view url, std::string_view content_type, std::string_view body,
                            const std::atomic<bool>* stop, int deadline_ms) {
    Result<HttpUrl> parsed = parseHttpUrl(url);
    if (!parsed) return failed(parsed.error());
    WaitLimits limits;
    limits.stop = stop;
    limits.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);

    Result<std::vector<ResolvedAddress>> addresses = resolveHostWithin(parsed->host, parsed->port, limits);
    if (!addresses) return failed(addresses.error());
    if (stop && stop->load()) return failed(CoreError::ConnectStopped);
    Result<TcpSocket> sock = connectAny(*addresses, limits);
    if (!sock) return failed(sock.error());

    const std::string head = buildPostHead(*parsed, content_type, body.size());
    Status sent = socketSendAll(*sock, reinterpret_cast<const uint8_t*>(head.data()), head.size(),
                                HTTP_IO_TIMEOUT_MS, limits);
    if (sent) {
        sent = socketSendAll(*sock, reinterpret_cast<const uint8_t*>(body.data()), body.size(), HTTP_IO_TIMEOUT_MS,
                             limits);
    }
    if (!sent) return failed(sent.error());

    const TcpSocket& s = *sock;
    HttpByteSource source = [&s, &limits](uint8_t* buf, std::size_t cap) {
        return socketRecvSome(s, buf, cap, HTTP_IO_TIMEOUT_MS, limits);
    };
    return readHttpResponse(source);
}
