/*
 * Parses one HTTP/1.1 answer from a pull-style byte source. Reader buffers received bytes.
 * receiveHead pulls until the blank line, and parseHead reads the status and the two framing
 * headers. The body is then taken by length, by chunks or until the peer closes, using first
 * whatever receiveHead left pending. Exceeding the head, line or body size limit gives
 * BadResponse.
 */
#include "core/connection/http_response_reader.h"

#include <optional>
#include <string>
#include <string_view>

#include "foundation/ascii_case.h"
#include "foundation/blank_trim.h"
#include "foundation/integer_text.h"

namespace {

std::string_view trimHeaderBlanks(std::string_view s) { return trimBlanks(s, HTTP_BLANKS); }

std::string_view trimCarriageReturns(std::string_view s) {
    while (!s.empty() && s.back() == '\r') s.remove_suffix(1);
    return s;
}

// Unsigned decimal with an upper bound; nullopt when not all digits or above max.
std::optional<uint64_t> parseDecimal(std::string_view s, uint64_t max) {
    // A value above max, such as "70000" with max 65535, gives nullopt.
    std::optional<ParsedInteger> v = parseInteger(s, IntegerRules{10, false, DigitSeparators::None, max});
    if (!v) return std::nullopt;
    return v->magnitude;
}

std::optional<uint32_t> parseHex32(std::string_view s) {
    std::optional<ParsedInteger> v = parseInteger(s, IntegerRules{16, false, DigitSeparators::None, UINT32_MAX});
    if (!v) return std::nullopt;
    return static_cast<uint32_t>(v->magnitude);
}

HttpResponse failed(CoreError e) {
    HttpResponse r;
    r.error = e;
    return r;
}

// The received bytes not yet consumed, refilled from the source on demand.
class Reader {
public:
    explicit Reader(const HttpByteSource& source) : source_(source) {}

    // Appends one receive to the pending bytes; returns the count (0 = closed).
    Result<std::size_t> fill() {
        uint8_t chunk[HTTP_READ_CHUNK];
        Result<std::size_t> n = source_(chunk, sizeof chunk);
        if (!n) return n;
        pending_.append(reinterpret_cast<const char*>(chunk), *n);
        // received_ counts every byte ever received, body bytes included; receiveHead compares it
        // with HTTP_MAX_HEAD.
        received_ += *n;
        return n;
    }
    std::string& pending() { return pending_; }
    std::size_t received() const { return received_; }

    // One line (without its line feed and one carriage return before it).
    Status readLine(std::string& line) {
        for (;;) {
            std::size_t lf = pending_.find('\n');
            if (lf != std::string::npos) {
                // A line feed found beyond HTTP_MAX_LINE bytes rejects the line even though it is
                // complete.
                if (lf > HTTP_MAX_LINE) return CoreError::BadResponse;
                line.assign(pending_, 0, lf);
                pending_.erase(0, lf + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return {};
            }
            // With no line feed and more than HTTP_MAX_LINE bytes pending, no valid line can
            // follow, so no further receive is made.
            if (pending_.size() > HTTP_MAX_LINE) return CoreError::BadResponse;
            Result<std::size_t> n = fill();
            if (!n) return n.error();
            if (*n == 0) return CoreError::BadResponse;
        }
    }

    // Moves exactly n bytes into out.
    Status readExact(std::size_t n, std::string& out) {
        while (pending_.size() < n) {
            Result<std::size_t> got = fill();
            if (!got) return got.error();
            // A peer close before n bytes arrived is BadResponse, so a short Content-Length body
            // fails as a whole.
            if (*got == 0) return CoreError::BadResponse;
        }
        out.append(pending_, 0, n);
        pending_.erase(0, n);
        return {};
    }

private:
    const HttpByteSource& source_;
    std::string pending_;
    std::size_t received_ = 0;
};

struct Head {
    uint16_t status = 0;
    std::optional<uint64_t> content_length;
    bool chunked = false;
};

// Takes the first two space-separated tokens. For "HTTP/1.1 200 OK" these are "HTTP/1.1" and
// "200", which gives status 200; the reason phrase is ignored.
Status parseStatusLine(std::string_view line, Head& head) {
    std::string_view tokens[2];
    int count = 0;
    std::size_t i = 0;
    while (i < line.size() && count < 2) {
        while (i < line.size() && line[i] == ' ') ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) tokens[count++] = line.substr(start, i - start);
    }
    if (count < 2 || tokens[0].size() < 5 || tokens[0].substr(0, 5) != "HTTP/") return CoreError::BadResponse;
    std::optional<uint64_t> status = parseDecimal(tokens[1], 65535);
    if (!status) return CoreError::BadResponse;
    head.status = static_cast<uint16_t>(*status);
    return {};
}

Status parseHeaderField(std::string_view line, Head& head) {
    std::size_t colon = line.find(':');
    // Lines without a colon are skipped rather than rejected.
    if (colon == std::string_view::npos) return {};
    std::string_view name = line.substr(0, colon);
    std::string_view value = trimHeaderBlanks(line.substr(colon + 1));
    if (equalsIgnoreCase(name, "Content-Length")) {
        // A leading plus is dropped, so "+12" reads as 12. A length above HTTP_MAX_BODY is
        // rejected here, before any body is read.
        if (!value.empty() && value.front() == '+') value.remove_prefix(1);
        std::optional<uint64_t> n = parseDecimal(value, HTTP_MAX_BODY);
        if (!n) return CoreError::BadResponse;
        head.content_length = n;
    } else if (equalsIgnoreCase(name, "Transfer-Encoding")) {
        // Any value containing chunked, in any case, selects chunked framing; a later
        // Transfer-Encoding line overrides an earlier one.
        head.chunked = containsIgnoreCase(value, "chunked");
    }
    return {};
}

Result<Head> parseHead(std::string_view text) {
    Head head;
    std::size_t lf = text.find('\n');
    std::string_view first = text.substr(0, lf);
    if (Status s = parseStatusLine(trimCarriageReturns(first), head); !s) return s.error();
    while (lf != std::string_view::npos) {
        text.remove_prefix(lf + 1);
        lf = text.find('\n');
        // The head text excludes the final blank line, so the last field has no line feed and
        // substr takes the rest.
        if (Status s = parseHeaderField(trimCarriageReturns(text.substr(0, lf)), head); !s) return s.error();
    }
    return head;
}

// Receives until the blank line that ends the head; leaves the body's first
// bytes pending in the reader.
Result<std::string> receiveHead(Reader& reader) {
    for (;;) {
        Result<std::size_t> n = reader.fill();
        if (!n) return n.error();
        if (*n == 0) return CoreError::BadResponse;
        // The limit counts every byte received so far, so body bytes arriving in the same receives
        // as the head count too.
        if (reader.received() > HTTP_MAX_HEAD) return CoreError::BadResponse;
        std::size_t end = reader.pending().find("\r\n\r\n");
        if (end != std::string::npos) {
            std::string head = reader.pending().substr(0, end);
            // The four bytes of the blank line are dropped; whatever follows them is the start of
            // the body.
            reader.pending().erase(0, end + 4);
            return head;
        }
    }
}

Status readChunkedBody(Reader& reader, std::string& body) {
    std::string line;
    for (;;) {
        if (Status s = reader.readLine(line); !s) return s;
        std::string_view size_text = line;
        // Chunk extensions after a semicolon are ignored: "1a;x=y" gives size text "1a", which is
        // 26 bytes.
        size_text = trimHeaderBlanks(size_text.substr(0, size_text.find(';')));
        std::optional<uint32_t> size = parseHex32(size_text);
        if (!size) return CoreError::BadResponse;
        if (*size == 0) {
            // After the zero-size chunk, trailer lines are read and discarded up to the empty line
            // that ends the body.
            do {
                if (Status s = reader.readLine(line); !s) return s;
            } while (!line.empty());
            return {};
        }
        // The check runs before reading, so an oversized announced chunk is rejected without being
        // received.
        if (body.size() + *size > HTTP_MAX_BODY) return CoreError::BadResponse;
        if (Status s = reader.readExact(*size, body); !s) return s;
        std::string crlf;
        if (Status s = reader.readExact(2, crlf); !s) return s;
        if (crlf != "\r\n") return CoreError::BadResponse;
    }
}

Status readClosedBody(Reader& reader, std::string& body) {
    for (;;) {
        // Pending bytes are moved into the body before each receive, so the bytes left over after
        // the head are kept.
        body += reader.pending();
        reader.pending().clear();
        // The check runs after appending, so the body can exceed the limit by up to one receive
        // before it fails.
        if (body.size() > HTTP_MAX_BODY) return CoreError::BadResponse;
        Result<std::size_t> n = reader.fill();
        if (!n) return n.error();
        if (*n == 0) return {};
    }
}

}  // namespace

HttpResponse readHttpResponse(const HttpByteSource& source) {
    Reader reader(source);
    Result<std::string> head_text = receiveHead(reader);
    if (!head_text) return failed(head_text.error());
    Result<Head> head = parseHead(*head_text);
    if (!head) return failed(head.error());

    HttpResponse response;
    Status body_status;
    // Content-Length takes precedence when it and chunked are both present.
    if (head->content_length) {
        body_status = reader.readExact(static_cast<std::size_t>(*head->content_length), response.body);
    } else if (head->chunked) {
        body_status = readChunkedBody(reader, response.body);
    } else {
        body_status = readClosedBody(reader, response.body);
    }
    if (!body_status) return failed(body_status.error());
    // The status is set only once the body is complete, so any failure returns a response with
    // status 0.
    response.status = head->status;
    return response;
}
