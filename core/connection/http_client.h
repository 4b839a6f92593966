#pragma once
// The core's small HTTP/1.1 client: one POST per fresh TCP connection, the
// whole answer read, the connection closed. Plain http only; no redirects,
// authentication, proxies, compression or retries. The status code is handed
// back untouched; callers decide what it means.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/core_error.h"
#include "foundation/url_helpers.h"

constexpr int HTTP_CONNECT_TIMEOUT_MS = 4000;   // one TCP connect attempt
constexpr int HTTP_IO_TIMEOUT_MS = 8000;        // each wait before a send or a receive
constexpr int HTTP_REQUEST_DEADLINE_MS = 30000; // one whole request, however it is spent
constexpr std::size_t HTTP_READ_CHUNK = 4096;
constexpr std::size_t HTTP_MAX_HEAD = 65536;
constexpr std::size_t HTTP_MAX_BODY = 4194304;
constexpr std::size_t HTTP_MAX_LINE = 1024;

struct HttpResponse {
    std::string body;                // empty whenever error is set
    uint16_t status = 0;             // 0 when no status line was parsed
    std::optional<CoreError> error;  // when set, the other fields carry nothing
    bool ok() const { return !error.has_value(); }
};

// The exact request head sent before the body (an IPv6 host bracketed in "Host:").
std::string buildPostHead(const HttpUrl& url, std::string_view content_type, std::size_t body_len);

// Posts body to url and reads the whole answer. The request ends early with
// ConnectStopped when *stop becomes true (checked at least once a second while
// waiting, name resolution included), and with Timeout once it has run for
// HTTP_REQUEST_DEADLINE_MS.
HttpResponse httpPost(std::string_view url, std::string_view content_type, std::string_view body,
                      const std::atomic<bool>* stop = nullptr);
// The same with another overall limit (for tests of the limit itself).
HttpResponse httpPostWithin(std::string_view url, std::string_view content_type, std::string_view body,
                            const std::atomic<bool>* stop, int deadline_ms);
