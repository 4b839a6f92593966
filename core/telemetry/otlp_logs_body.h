#pragma once
// The OTLP/HTTP logs request body (JSON) of one batch of log lines: one
// resource (service.name, host.name), one scope, one record per line in
// order. Built from fixed pieces with no white space between tokens, so the
// bytes can be read off the code.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* TELEMETRY_SERVICE_NAME = "halvorine-vivuvoz";
// A longer line is cut, at a UTF-8 character boundary.
inline constexpr std::size_t TELEMETRY_LINE_MAX_BYTES = 4096;

struct TelemetryRecord {
    uint64_t time_unix_nano = 0;  // when the line was queued
    std::string line;
};

// Appends text as the inside of a JSON string: tab, line feed, quotation mark
// and backslash escaped, carriage returns dropped, other bytes below 0x20 as
// \u00XX. A byte that does not begin a well-formed UTF-8 character becomes
// U+FFFD, so the body is always valid JSON in UTF-8.
void appendJsonEscaped(std::string& out, std::string_view text);

// The line as it is queued: cut to TELEMETRY_LINE_MAX_BYTES at a character boundary.
std::string telemetryLine(std::string_view line);

// host_name empty: no host.name attribute.
std::string otlpLogsBody(const std::vector<TelemetryRecord>& records, std::string_view host_name);
