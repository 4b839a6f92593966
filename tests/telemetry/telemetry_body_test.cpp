// The OTLP/HTTP logs body and the endpoint rules, byte for byte.
#include <gtest/gtest.h>

#include "core/telemetry/otlp_logs_body.h"
#include "core/telemetry/telemetry_exporter.h"

// The host must be present and non-empty, any port must be a positive number, and the scheme must
// be lowercase plain http. A URL with no path gets /v1/logs appended; a URL with a path keeps it
// unchanged.
TEST(TelemetryEndpoint, OnlyPlainHttpWithAHostAndAPortStarts) {
    struct Case {
        const char* url;
        std::optional<std::string> endpoint;
    };
    const Case cases[] = {
        {"http://collector", "http://collector/v1/logs"},
        {"http://collector:4318/custom", "http://collector:4318/custom"},
        {"http://127.0.0.1:4318/v1/logs", "http://127.0.0.1:4318/v1/logs"},
        {"https://collector/v1/logs", std::nullopt},
        {"", std::nullopt},
        {"http://", std::nullopt},
        {"http://collector:abc/v1/logs", std::nullopt},
        {"http://collector:0/v1/logs", std::nullopt},
        {"http://:4318/v1/logs", std::nullopt},
        {"HTTP://collector", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(telemetryEndpoint(c.url), c.endpoint) << c.url;
    // startTelemetry refuses the same URLs that telemetryEndpoint rejects, and a refused start
    // leaves nothing running.
    EXPECT_FALSE(startTelemetry("https://127.0.0.1:4318/v1/logs"));
    EXPECT_FALSE(startTelemetry(""));
    EXPECT_FALSE(telemetryRunning());
}

TEST(TelemetryBody, IsTheFixedOtlpJsonWithEscapedLines) {
    const std::vector<TelemetryRecord> records = {{1700000000123456789ull, "a\tb\"c\\d\r\n"}, {5, "\x01 z"}};
    // The host name is escaped with the same rules as the lines.
    EXPECT_EQ(otlpLogsBody(records, "box \"1\""),
              "{\"resourceLogs\":[{\"resource\":{\"attributes\":["
              "{\"key\":\"service.name\",\"value\":{\"stringValue\":\"halvorine-vivuvoz\"}},"
              "{\"key\":\"host.name\",\"value\":{\"stringValue\":\"box \\\"1\\\"\"}}]},"
              "\"scopeLogs\":[{\"scope\":{\"name\":\"halvorine-vivuvoz\"},\"logRecords\":["
              "{\"timeUnixNano\":\"1700000000123456789\",\"severityText\":\"INFO\","
              "\"body\":{\"stringValue\":\"a\\tb\\\"c\\\\d\\n\"}},"
              "{\"timeUnixNano\":\"5\",\"severityText\":\"INFO\",\"body\":{\"stringValue\":\"\\u0001 z\"}}"
              "]}]}]}");
    // An empty host name leaves out the host.name attribute entirely.
    EXPECT_EQ(otlpLogsBody({}, "").find("host.name"), std::string::npos);
}

TEST(TelemetryBody, LinesStayValidUtf8) {
    struct Case {
        std::string in, out;
    };
    // Well-formed sequences pass through unchanged. In the cases shown, each byte of a cut, stray,
    // overlong or surrogate sequence becomes one three-byte replacement sequence.
    const Case cases[] = {
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"cut \xC3", "cut \xEF\xBF\xBD"},
        {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"stray \x80 byte", "stray \xEF\xBF\xBD byte"},
        {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"emoji \xF0\x9F\x98\x80", "emoji \xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        std::string out;
        appendJsonEscaped(out, c.in);
        EXPECT_EQ(out, c.out) << c.in;
    }
    std::string many;
    for (int i = 0; i < 3000; ++i) many += "\xC3\xA9";  // 6000 bytes of two-byte characters
    const std::string cut = telemetryLine(many);
    // The full length is reached only because the limit falls on a character boundary here.
    EXPECT_EQ(cut.size(), TELEMETRY_LINE_MAX_BYTES);
    // With one leading byte every boundary moves by one. The character that would straddle the
    // limit is dropped whole, so the result is one byte short.
    EXPECT_EQ(telemetryLine("x" + many).size(), TELEMETRY_LINE_MAX_BYTES - 1);  // not inside a character
}
