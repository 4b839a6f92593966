/*
 * Tests the HTTP layer from three sides. URLs are parsed by table, the exact request bytes are
 * captured by a local CaptureServer, and response framing is checked by feeding canned bytes
 * straight into readHttpResponse with no socket at all. Further tables drive httpPost against the
 * simulated camera, whose rules make it answer with chunked bodies, error statuses, oversized or
 * cut-off answers, or slow trickles and stalls. The slow-peer cases also time each call, so they
 * check both the error and that the call ended inside a window set by a stop flag, the per-receive
 * wait or an overall limit.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/connection/http_client.h"
#include "core/connection/http_response_reader.h"
#include "tests/connection/sim_camera.h"

namespace {

// Gives "none" when the response carries no error, so each table can compare one string for
// success and failure alike.
std::string errName(const HttpResponse& r) { return r.error ? coreErrorName(*r.error) : "none"; }

// Feeds canned bytes to the reader in pieces of at most `piece` bytes.
HttpResponse readCanned(const std::string& bytes, std::size_t piece = 7) {
    // pos is captured by reference and advances across calls, so the source hands out the bytes in
    // order; once pos reaches the end, n is 0 on every later call, which ends a close-delimited
    // body and makes a truncated head or body fail.
    std::size_t pos = 0;
    HttpByteSource src = [&](uint8_t* buf, std::size_t cap) -> Result<std::size_t> {
        // With piece 7 and a 40-byte reply, the reader gets 7, 7, 7, 7, 7 and 5 bytes, then 0. A
        // smaller cap from the reader also bounds n. Small pieces force the reader to join status
        // lines, fields and chunk sizes that arrive split across reads.
        std::size_t n = std::min({cap, piece, bytes.size() - pos});
        std::memcpy(buf, bytes.data() + pos, n);
        pos += n;
        return n;
    };
    return readHttpResponse(src);
}

}  // namespace

// Each case names either the expected error or the host, port and path. From the table: the scheme
// must be exactly lower-case http, an empty port or one above 65535 is invalid, brackets are
// stripped from an IPv6 host, and a missing port or path becomes 80 or "/".
TEST(HttpUrl, ParseTable) {
    struct Case {
        const char* url;
        const char* error;  // or null
        const char* host;
        int port;
        const char* path;
    } cases[] = {
        {"http://cam.local/onvif/device_service", nullptr, "cam.local", 80, "/onvif/device_service"},
        {"http://10.0.0.5:8080/a?b=c", nullptr, "10.0.0.5", 8080, "/a?b=c"},
        {"http://host", nullptr, "host", 80, "/"},
        {"HTTP://host/", "UnsupportedScheme", nullptr, 0, nullptr},
        {"https://host/", "UnsupportedScheme", nullptr, 0, nullptr},
        {"http:/", "UnsupportedScheme", nullptr, 0, nullptr},
        {"http://", "InvalidUrl", nullptr, 0, nullptr},
        {"http:///path", "InvalidUrl", nullptr, 0, nullptr},
        {"http://host:/", "InvalidUrl", nullptr, 0, nullptr},
        {"http://host:70000/", "InvalidUrl", nullptr, 0, nullptr},
        {"http://:80/", "InvalidUrl", nullptr, 0, nullptr},
        {"http://[::1]:8080/onvif/ptz_service", nullptr, "::1", 8080, "/onvif/ptz_service"},
        {"http://[fe80::1:2]/x", nullptr, "fe80::1:2", 80, "/x"},
        {"http://[::1]", nullptr, "::1", 80, "/"},
        {"http://[::1/", "InvalidUrl", nullptr, 0, nullptr},
        {"http://[::1]8080/", "InvalidUrl", nullptr, 0, nullptr},
        {"http://[::1]:/", "InvalidUrl", nullptr, 0, nullptr},
        {"http://[]:80/", "InvalidUrl", nullptr, 0, nullptr},
    };
    for (const Case& c : cases) {
        Result<HttpUrl> u = parseHttpUrl(c.url);
        if (c.error) {
            ASSERT_FALSE(u.ok()) << c.url;
            EXPECT_STREQ(coreErrorName(u.error()), c.error) << c.url;
        } else {
            // ASSERT rather than EXPECT, so a failed parse stops before host, port and path are
            // read from a Result that holds no URL.
            ASSERT_TRUE(u.ok()) << c.url;
            EXPECT_EQ(u->host, c.host);
            EXPECT_EQ(u->port, c.port);
            EXPECT_EQ(u->path, c.path);
        }
    }
}

// The expected bytes show the client's fixed header order. The Host line carries the name without
// the port from the URL, the query stays in the request target, and Content-Length is 7 for the 7
// bytes of "<body/>".
TEST(HttpClient, SendsTheExactRequestBytes) {
    CaptureServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi");
    ASSERT_GT(server.port(), 0);
    const std::string url = "http://localhost:" + std::to_string(server.port()) + "/onvif/x?y=1";
    HttpResponse r = httpPost(url, "application/soap+xml; charset=utf-8", "<body/>");
    ASSERT_TRUE(r.ok()) << errName(r);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "hi");
    EXPECT_EQ(server.request(),
              "POST /onvif/x?y=1 HTTP/1.1\r\n"
              "Host: localhost\r\n"
              "Content-Type: application/soap+xml; charset=utf-8\r\n"
              "Content-Length: 7\r\n"
              "Connection: close\r\n"
              "\r\n"
              "<body/>");
}

TEST(HttpClient, Ipv6HostIsBracketedInTheHostLine) {
    Result<HttpUrl> u = parseHttpUrl("http://[::1]:8080/onvif/device_service");
    ASSERT_TRUE(u.ok());
    // rfind with position 0 is a starts-with check. Parsing stripped the brackets from ::1, so
    // buildPostHead must put them back for the Host line.
    EXPECT_EQ(buildPostHead(*u, "text/plain", 0).rfind("POST /onvif/device_service HTTP/1.1\r\nHost: [::1]\r\n", 0), 0u);
}

TEST(HttpClient, PathDefaultsToSlash) {
    CaptureServer server("HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n");
    // The URL has neither path nor trailing slash, and its host is a numeric address, so no name
    // lookup is involved.
    HttpResponse r = httpPost("http://127.0.0.1:" + std::to_string(server.port()), "text/plain", "");
    ASSERT_TRUE(r.ok()) << errName(r);
    EXPECT_EQ(r.status, 204);
    EXPECT_EQ(server.request().rfind("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n", 0), 0u);
}

TEST(HttpResponseReader, FramingTable) {
    // A field of 65540 bytes with no end of head makes the head exceed the reader's limit before
    // any blank line arrives.
    const std::string big_head(65540, 'a');
    struct Case {
        std::string name;
        std::string bytes;
        std::string error;  // "none" for success
        int status;
        std::string body;
    } cases[] = {
        {"content-length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA", "none", 200, "hello"},
        {"length wins over chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\nabc",
         "none", 200, "abc"},
        {"length with plus and blanks", "HTTP/1.1 200 OK\r\ncontent-length: \t+3 \r\n\r\nabc", "none", 200, "abc"},
        {"space before colon is another field", "HTTP/1.1 200 OK\r\nContent-Length : 3\r\n\r\nabcdef", "none", 200,
         "abcdef"},
        {"chunked mixed case, extensions, trailers",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: ChUnKeD\r\n\r\n4;ext=1\r\nabcd\r\n 2 \r\nef\r\n0\r\nT: x\r\n\r\n",
         "none", 200, "abcdef"},
        {"chunk without CRLF", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabXY0\r\n\r\n",
         "BadResponse", 0, ""},
        {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", "BadResponse", 0, ""},
        {"chunks over the limit", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n400001\r\n", "BadResponse",
         0, ""},
        {"close-delimited", "HTTP/1.0 401 Unauthorized\r\n\r\nno entry", "none", 401, "no entry"},
        {"runs of spaces in status line", "HTTP/1.1   500   Oops\r\nContent-Length: 0\r\n\r\n", "none", 500, ""},
        {"not HTTP", "HTTX/1.1 200 OK\r\n\r\n", "BadResponse", 0, ""},
        {"status not a number", "HTTP/1.1 2x0 OK\r\n\r\n", "BadResponse", 0, ""},
        {"closed in the head", "HTTP/1.1 200 OK\r\nContent-", "BadResponse", 0, ""},
        {"closed in the body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", "BadResponse", 0, ""},
        {"length 4 MiB + 1", "HTTP/1.1 200 OK\r\nContent-Length: 4194305\r\n\r\n", "BadResponse", 0, ""},
        {"bad length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", "BadResponse", 0, ""},
        {"head too long", "HTTP/1.1 200 OK\r\nX: " + big_head, "BadResponse", 0, ""},
    };
    // Besides the error name, every failing case must leave the body empty, so a partly read body
    // is never handed back with an error.
    for (const Case& c : cases) {
        HttpResponse r = readCanned(c.bytes);
        EXPECT_EQ(errName(r), c.error) << c.name;
        if (c.error == "none") {
            EXPECT_EQ(r.status, c.status) << c.name;
            EXPECT_EQ(r.body, c.body) << c.name;
        } else {
            EXPECT_TRUE(r.body.empty()) << c.name;
        }
    }
}

// Both bodies are exactly 4194304 bytes (4 MiB). The first is framed by Content-Length and passes.
// The second is close-delimited and one byte longer, and it fails, so the limit also holds when no
// length is given. Pieces of 4096 keep this to about a thousand reads.
TEST(HttpResponseReader, LargeBodiesWithinTheLimit) {
    std::string body(4194304, 'b');
    HttpResponse r = readCanned("HTTP/1.1 200 OK\r\nContent-Length: 4194304\r\n\r\n" + body, 4096);
    ASSERT_TRUE(r.ok()) << errName(r);
    EXPECT_EQ(r.body.size(), body.size());
    HttpResponse over = readCanned("HTTP/1.1 200 OK\r\n\r\n" + body + "x", 4096);
    EXPECT_EQ(errName(over), "BadResponse");
}

// The server is destroyed at the end of the block, so nothing listens on its port any more and the
// connect is refused.
TEST(HttpClient, RefusedPortIsAConnectFailure) {
    int port;
    {
        CaptureServer s("");
        port = s.port();
    }
    HttpResponse r = httpPost("http://127.0.0.1:" + std::to_string(port) + "/", "text/plain", "x");
    EXPECT_EQ(errName(r), "ConnectFailed");
}

TEST(HttpClient, UnknownHostIsNameResolutionFailed) {
    // Names under .invalid are reserved and never resolve, so the lookup fails without depending
    // on the test machine's network.
    HttpResponse r = httpPost("http://no-such-host.invalid/", "text/plain", "x");
    EXPECT_EQ(errName(r), "NameResolutionFailed");
}

// Misbehaving camera answers, through the simulator.
TEST(HttpClient, MisbehaviourTable) {
    // One simulator serves all cases. Each rule has count 1, so it shapes only the next request,
    // and the next case starts without it. In the error cases body_has is empty, and find("")
    // returns 0, so that check also passes on an empty body.
    SimCamera cam;
    ASSERT_TRUE(cam.ready());
    const std::string envelope =
        "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body><tds:GetSystemDateAndTime "
        "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\"/></s:Body></s:Envelope>";
    struct Case {
        const char* mode;
        const char* error;
        int status;
        const char* body_has;
    } cases[] = {
        {"chunked", "none", 200, "UTCDateTime"},
        {"http401", "none", 401, "error"},
        {"http500", "none", 500, "error"},
        {"fault500", "none", 500, "Fault"},
        {"oversized", "BadResponse", 0, ""},
        {"close_early", "BadResponse", 0, ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(cam.addRule({{"op", "GetSystemDateAndTime"}, {"mode", c.mode}, {"count", 1}}));
        HttpResponse r = httpPost(cam.deviceUrl(), "application/soap+xml; charset=utf-8", envelope);
        EXPECT_EQ(errName(r), c.error) << c.mode;
        EXPECT_EQ(r.status, c.status) << c.mode;
        EXPECT_NE(r.body.find(c.body_has), std::string::npos) << c.mode;
    }
}

// A peer that sends slowly or not at all: the call ends on the user's stop, on the per-receive wait, or on the
// overall limit, whichever the case sets, and within that case's time window.
TEST(HttpClient, SlowPeerTable) {
    // Windows from the table: the silent peer must end between 7.5 and 11 s, which brackets the
    // per-receive wait. The trickle at 0.1 s per step keeps every receive short, so only the 1500
    // ms overall limit can end it, between 1.3 and 3.5 s.
    struct Case {
        const char* name;
        nlohmann::json rule;
        int stop_after_ms;  // 0: nobody stops the call
        int limit_ms;       // 0: the default overall limit
        const char* error;
        int min_ms;
        int max_ms;
    } cases[] = {
        {"stop ends a trickle", {{"op", "*"}, {"mode", "trickle"}, {"interval", 0.05}}, 700, 0, "ConnectStopped", 0,
         2500},
        {"stop ends a stall", {{"op", "*"}, {"mode", "stall"}, {"seconds", 30}}, 500, 0, "ConnectStopped", 0, 2500},
        {"silent peer times out after the i/o wait", {{"op", "*"}, {"mode", "stall"}, {"seconds", 20}}, 0, 0,
         "Timeout", 7500, 11000},
        // Every byte comes well within the per-receive wait; the whole answer never does.
        {"overall limit ends an answer that never finishes", {{"op", "*"}, {"mode", "trickle"}, {"interval", 0.1}}, 0,
         1500, "Timeout", 1300, 3500},
    };
    for (const Case& c : cases) {
        // A fresh simulator for each case, because these rules have no count and would otherwise
        // keep shaping later requests.
        SimCamera cam;
        ASSERT_TRUE(cam.ready()) << c.name;
        ASSERT_TRUE(cam.addRule(c.rule)) << c.name;
        std::atomic<bool> stop{false};
        std::thread stopper;
        if (c.stop_after_ms > 0) {
            stopper = std::thread([&stop, ms = c.stop_after_ms] {
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                stop = true;
            });
        }
        // A null flag leaves the call with nothing to watch, so only the timeouts can end it.
        std::atomic<bool>* stop_flag = c.stop_after_ms > 0 ? &stop : nullptr;
        auto t0 = std::chrono::steady_clock::now();
        // httpPostWithin is used only when the case sets its own overall limit; otherwise httpPost
        // applies the default limit.
        HttpResponse r = c.limit_ms > 0
                             ? httpPostWithin(cam.deviceUrl(), "application/soap+xml", "<x/>", stop_flag, c.limit_ms)
                             : httpPost(cam.deviceUrl(), "application/soap+xml", "<x/>", stop_flag);
        auto took = std::chrono::steady_clock::now() - t0;
        // The join must come before the loop body ends, because the thread writes stop, and
        // destroying a still joinable std::thread calls std::terminate.
        if (stopper.joinable()) stopper.join();
        EXPECT_EQ(errName(r), c.error) << c.name;
        EXPECT_GT(took, std::chrono::milliseconds(c.min_ms)) << c.name;
        EXPECT_LT(took, std::chrono::milliseconds(c.max_ms)) << c.name;
    }
}
