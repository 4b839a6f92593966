/*
 * Builds the OTLP/HTTP logs JSON body for a batch of telemetry lines by appending fixed text
 * pieces to one string. Each line becomes an INFO record with its queue time, under a single
 * resource carrying service.name and an optional host.name, and a single scope. Every string value
 * passes through appendJsonEscaped, which keeps valid UTF-8 and replaces bytes that are not.
 */
#include "core/telemetry/otlp_logs_body.h"

#include "foundation/fixed_text.h"
#include "foundation/utf8_sequence.h"

namespace {
constexpr char REPLACEMENT_CHARACTER[] = "\xEF\xBF\xBD";

void appendControl(std::string& out, unsigned char c) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += "\\u00";
    out += HEX[c >> 4];
    out += HEX[c & 0xF];
}

void appendStringValue(std::string& out, std::string_view text) {
    out += "{\"stringValue\":\"";
    appendJsonEscaped(out, text);
    out += "\"}";
}

void appendAttribute(std::string& out, const char* key, std::string_view value) {
    out += "{\"key\":\"";
    out += key;
    out += "\",\"value\":";
    appendStringValue(out, value);
    out += '}';
}

void appendRecord(std::string& out, const TelemetryRecord& r) {
    out += "{\"timeUnixNano\":\"";
    // The nanosecond time goes out as a quoted decimal string, not a JSON number.
    out += std::to_string(r.time_unix_nano);
    out += "\",\"severityText\":\"INFO\",\"body\":";
    appendStringValue(out, r.line);
    out += '}';
}
}  // namespace

void appendJsonEscaped(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t n = utf8MultiByteLength(text, i);
            // Zero means the byte does not begin a well-formed sequence: it is replaced and only
            // that one byte is skipped, so the next byte is examined afresh.
            if (n == 0) {
                out += REPLACEMENT_CHARACTER;
                ++i;
            } else {
                out.append(text.substr(i, n));
                i += n;
            }
            continue;
        }
        switch (c) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            // Carriage returns are dropped, so a CRLF line ending becomes a single escaped line
            // feed.
            case '\r': break;
            default:
                if (c < 0x20) appendControl(out, c);
                else out += static_cast<char>(c);
        }
        ++i;
    }
}

std::string telemetryLine(std::string_view line) {
    return std::string(line.substr(0, utf8CutLength(line, TELEMETRY_LINE_MAX_BYTES)));
}

std::string otlpLogsBody(const std::vector<TelemetryRecord>& records, std::string_view host_name) {
    std::string out;
    // A size hint only: 10 records reserve 256 + 1280 = 1536 bytes, and longer bodies still grow
    // as needed.
    out.reserve(256 + records.size() * 128);
    out += "{\"resourceLogs\":[{\"resource\":{\"attributes\":[";
    appendAttribute(out, "service.name", TELEMETRY_SERVICE_NAME);
    if (!host_name.empty()) {
        out += ',';
        appendAttribute(out, "host.name", host_name);
    }
    out += "]},\"scopeLogs\":[{\"scope\":{\"name\":\"";
    out += TELEMETRY_SERVICE_NAME;
    out += "\"},\"logRecords\":[";
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i > 0) out += ',';
        appendRecord(out, records[i]);
    }
    // Closes, in order, logRecords, the scope entry, scopeLogs, the resource entry, resourceLogs
    // and the root object.
    out += "]}]}]}";
    return out;
}
