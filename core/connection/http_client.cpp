/*
 * Sends one HTTP POST over a fresh TCP connection. The URL is parsed, the host resolved and each
 * address tried in turn; then the head and body are sent and the answer is handed to
 * readHttpResponse. A single WaitLimits, holding the stop flag and one deadline, is shared by
 * every step.
 */
#include "core/connection/http_client.h"

#include <chrono>

#include "core/connection/http_response_reader.h"
#include "foundation/url_helpers.h"
#include "platform/resolver.h"
#include "platform/tcp_socket.h"

namespace {

// Every early return goes through here, so a failed response has an empty body and status 0.
HttpResponse failed(CoreError e) {
    HttpResponse r;
    r.error = e;
    return r;
}

// Tries each address in turn; the last attempt's error when none connects.
Result<TcpSocket> connectAny(const std::vector<ResolvedAddress>& addresses, const WaitLimits& limits) {
    // An empty address list never enters the loop and reports ConnectFailed.
    CoreError last = CoreError::ConnectFailed;
    for (const ResolvedAddress& a : addresses) {
        Result<TcpSocket> s = connectAddress(a, HTTP_CONNECT_TIMEOUT_MS, limits);
        if (s) return s;
        last = s.error();
        // A requested stop ends the search instead of trying the remaining addresses.
        if (last == CoreError::ConnectStopped) break;
    }
    return last;
}


}  // namespace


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
    // Connection: close makes the server end the connection after its answer, and that close is
    // what ends a body sent without a length or chunking.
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
    // The deadline is fixed once here, and every later wait shares it.
    limits.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);

    Result<std::vector<ResolvedAddress>> addresses = resolveHostWithin(parsed->host, parsed->port, limits);
    if (!addresses) return failed(addresses.error());
    if (stop && stop->load()) return failed(CoreError::ConnectStopped);
    Result<TcpSocket> sock = connectAny(*addresses, limits);
    if (!sock) return failed(sock.error());

    const std::string head = buildPostHead(*parsed, content_type, body.size());
    Status sent = socketSendAll(*sock, reinterpret_cast<const uint8_t*>(head.data()), head.size(),
                                HTTP_IO_TIMEOUT_MS, limits);
    // The body is sent only after the whole head went out; either failure returns its own error.
    if (sent) {
        sent = socketSendAll(*sock, reinterpret_cast<const uint8_t*>(body.data()), body.size(), HTTP_IO_TIMEOUT_MS,
                             limits);
    }
    if (!sent) return failed(sent.error());

    const TcpSocket& s = *sock;
    // The lambda holds references to the socket and limits, which stay alive until
    // readHttpResponse returns below.
    HttpByteSource source = [&s, &limits](uint8_t* buf, std::size_t cap) {
        return socketRecvSome(s, buf, cap, HTTP_IO_TIMEOUT_MS, limits);
    };
    return readHttpResponse(source);
}
