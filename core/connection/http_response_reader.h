#pragma once
// Reads one HTTP/1.1 answer (head, then a Content-Length, chunked or
// close-delimited body) from a byte source, within the client's size limits.
// Kept apart from the sockets so the framing rules can be tested on their own.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/connection/http_client.h"

// Receives at most `cap` bytes into `buf`; 0 means the peer closed.
using HttpByteSource = std::function<Result<std::size_t>(uint8_t* buf, std::size_t cap)>;

HttpResponse readHttpResponse(const HttpByteSource& source);
