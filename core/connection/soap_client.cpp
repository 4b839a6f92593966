/*
 * Sends SOAP requests by HTTP POST to a client's service URL and turns each answer into a body or
 * an error. soapBodyRequest wraps an operation in a body. soapRequestSigned then adds a
 * WS-Security header with a fresh nonce and a Created time skewed by client.clock_offset_s.
 * soapRequest posts the envelope, classifies faults and checks the status. readCameraClock
 * measures that offset: it times an unsigned GetSystemDateAndTime request, reads the camera's UTC
 * fields and rounds the difference against the request's midpoint.
 */
#include "core/connection/soap_client.h"

#include <chrono>

#include "core/connection/http_client.h"
#include "foundation/url_helpers.h"
#include "core/connection/ws_security.h"
#include "core/core_log.h"
#include "core/xml/xml_scanner.h"
#include "foundation/blank_trim.h"
#include "platform/random.h"

namespace {

std::string_view trimXmlBlanks(std::string_view s) { return trimBlanks(s, XML_BLANKS); }

// The reason text of a fault answer.
std::string faultReason(std::string_view body) {
    // Only the first Text element anywhere in the body is used; a missing element and one without
    // text give the same placeholder.
    StartTag text = xmlFindStartTag(body, 0, "Text");
    if (!text.found) return "(no reason given)";
    std::optional<std::string_view> reason = xmlElementText(body, text.end, text.self_closing, "Text");
    if (!reason) return "(no reason given)";
    return std::string(trimXmlBlanks(*reason));
}

// Whether a fault answer names NotAuthorized as one of its codes ("ter:NotAuthorized").
bool faultIsNotAuthorized(std::string_view body) {
    // Value elements are scanned from the end of the Fault start tag to the end of the body, so
    // Code and Subcode values alike are checked; comparing the local name lets any namespace
    // prefix match.
    StartTag fault = xmlFindStartTag(body, 0, "Fault");
    for (StartTag value = xmlFindStartTag(body, fault.end, "Value"); value.found;
         value = xmlFindStartTag(body, value.end, "Value")) {
        std::optional<std::string_view> text = xmlElementText(body, value.end, value.self_closing, "Value");
        if (!text) continue;
        if (xmlLocalName(trimXmlBlanks(*text)) == "NotAuthorized") return true;
    }
    return false;
}

// The innermost Subcode Value of a fault answer, or empty.
std::string faultSubcode(std::string_view body) {
    std::string code;
    std::size_t from = 0;
    // Each pass looks for the next Subcode after the previous Value, so nested Subcodes leave code
    // holding the deepest one that had text; a Value without text keeps the code found before it.
    for (;;) {
        StartTag sub = xmlFindStartTag(body, from, "Subcode");
        if (!sub.found) return code;
        StartTag value = xmlFindStartTag(body, sub.end, "Value");
        if (!value.found) return code;
        std::optional<std::string_view> text = xmlElementText(body, value.end, value.self_closing, "Value");
        if (text) code = std::string(trimXmlBlanks(*text));
        from = value.end;
    }
}

bool parseSigned64(std::string_view s, int64_t& out) {
    if (s.empty()) return false;
    bool neg = false;
    if (s.front() == '-' || s.front() == '+') {
        neg = s.front() == '-';
        s.remove_prefix(1);
        if (s.empty()) return false;
    }
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        // Checked before multiplying so v*10+9 can never pass INT64_MAX; an empty string or a lone
        // sign was already refused above.
        if (v > (INT64_MAX - 9) / 10) return false;
        v = v * 10 + (c - '0');
    }
    out = neg ? -v : v;
    return true;
}

// Searches from the given position, so the field is the first element of that name after it, not
// necessarily inside a particular parent.
bool fieldAfter(std::string_view body, std::size_t from, std::string_view name, int64_t& out) {
    StartTag t = xmlFindStartTag(body, from, name);
    if (!t.found) return false;
    std::optional<std::string_view> text = xmlElementText(body, t.end, t.self_closing, name);
    return text && parseSigned64(*text, out);
}

// a*b + c without signed overflow; false when it would overflow.
bool mulAdd(int64_t a, int64_t b, int64_t c, int64_t& out) {
    int64_t p;
    return !__builtin_mul_overflow(a, b, &p) && !__builtin_add_overflow(p, c, &out);
}

// A wall clock rather than a steady one, because its samples are compared with the camera's UTC
// seconds.
int64_t wallClockMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

int64_t wallClockSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

Result<std::string> soapRequest(const OnvifClient& client, std::string_view envelope) {
    const std::string where = urlForLog(client.service_url);
    HttpResponse r = httpPost(client.service_url, SOAP_CONTENT_TYPE, envelope, client.stop);
    if (r.error) {
        coreLog("[onvif] %s: request failed (%s)", where.c_str(), coreErrorName(*r.error));
        return *r.error;
    }
    // Cleared once an answer arrives, so after a non-fault answer the caller never sees an earlier
    // request's subcode.
    if (client.fault_code) client.fault_code->clear();
    // Faults are checked before the status, so a fault sent with an error status is reported as
    // NotAuthorized or SoapFault rather than UnexpectedHttpStatus.
    if (xmlFindStartTag(r.body, 0, "Fault").found) {
        if (client.fault_code) *client.fault_code = faultSubcode(r.body);
        coreLog("[onvif] %s: SOAP fault: %s", where.c_str(), faultReason(r.body).c_str());
        return faultIsNotAuthorized(r.body) ? CoreError::NotAuthorized : CoreError::SoapFault;
    }
    if (r.status != 200) {
        coreLog("[onvif] %s: unexpected HTTP status %u", where.c_str(), static_cast<unsigned>(r.status));
        return CoreError::UnexpectedHttpStatus;
    }
    return std::move(r.body);
}

std::string buildSignedEnvelope(const OnvifClient& client, std::string_view body_element, std::string_view nonce,
                                std::string_view created) {
    std::string env;
    // About 1024 bytes are set aside for the security header between the fixed head and the body.
    env.reserve(SOAP_ENVELOPE_HEAD.size() + 1024 + body_element.size());
    env += SOAP_ENVELOPE_HEAD;
    env += "<s:Header>";
    env += wsseSecurityHeader(client.username, client.password, nonce, created);
    env += "</s:Header>";
    env += body_element;
    env += SOAP_ENVELOPE_CLOSE;
    return env;
}

Result<std::string> soapRequestSigned(const OnvifClient& client, std::string_view body_element) {
    // A new random nonce is drawn on every call; its raw bytes may include zeros, so it is passed
    // with an explicit size. Without randomness nothing is sent and Unexpected is returned.
    uint8_t nonce[WSSE_NONCE_BYTES];
    if (!randomBytes(nonce, sizeof nonce)) return CoreError::Unexpected;
    // Created is local seconds shifted by the measured camera offset, so the timestamp matches the
    // camera's own clock.
    const std::string created = wsseCreated(wallClockSeconds(), client.clock_offset_s);
    const std::string envelope = buildSignedEnvelope(
        client, body_element, std::string_view(reinterpret_cast<const char*>(nonce), sizeof nonce), created);
    return soapRequest(client, envelope);
}

Result<std::string> soapBodyRequest(const OnvifClient& client, std::string_view operation_element) {
    std::string body;
    // 20 covers the 17 bytes of the two Body tags.
    body.reserve(operation_element.size() + 20);
    body += "<s:Body>";
    body += operation_element;
    body += "</s:Body>";
    return soapRequestSigned(client, body);
}

bool cameraClockFromAnswer(std::string_view body, int64_t& camera_s) {
    StartTag utc = xmlFindStartTag(body, 0, "UTCDateTime");
    if (!utc.found) return false;
    int64_t year, month, day, hour, minute, second;
    // Each field is searched independently from the end of the UTCDateTime tag, so their order in
    // the answer does not matter.
    if (!fieldAfter(body, utc.end, "Year", year) || !fieldAfter(body, utc.end, "Month", month) ||
        !fieldAfter(body, utc.end, "Day", day) || !fieldAfter(body, utc.end, "Hour", hour) ||
        !fieldAfter(body, utc.end, "Minute", minute) || !fieldAfter(body, utc.end, "Second", second)) {
        return false;
    }
    // Fields far outside any calendar would overflow the arithmetic: treat the clock as unreadable.
    constexpr int64_t LIMIT = int64_t{1} << 40;
    for (int64_t v : {year, month, day, hour, minute, second}) {
        if (v > LIMIT || v < -LIMIT) return false;
    }
    int64_t t = daysFromCivil(year, month, day);
    // Example: a day count of 2 with 01:02:03 gives 2*86400 + 3600 + 120 + 3 = 176523 seconds; any
    // overflowing step makes the clock unreadable.
    return mulAdd(t, 86400, 0, t) && mulAdd(hour, 3600, t, t) && mulAdd(minute, 60, t, t) &&
           !__builtin_add_overflow(t, second, &camera_s);
}

int64_t cameraClockOffset(int64_t camera_s, int64_t sent_ms, int64_t received_ms) {
    // Adding half the difference instead of halving the sum avoids overflow. Example: sent 1000,
    // received 1400 gives middle 1200; camera_s 3 gives 3500 - 1200 = 2300 ms, which rounds to 2
    // s.
    const int64_t middle_ms = sent_ms + (received_ms - sent_ms) / 2;
    // camera_s + 0.5 s minus the midpoint, rounded to whole seconds; an exact
    // half (the camera read its second at the very edge) goes to the smaller offset.
    int64_t camera_ms = 0;
    // Overflow here yields 0, the same as a camera without skew.
    if (__builtin_mul_overflow(camera_s, int64_t{1000}, &camera_ms) ||
        __builtin_add_overflow(camera_ms, int64_t{500}, &camera_ms))
        return 0;
    int64_t diff_ms = 0;
    if (__builtin_sub_overflow(camera_ms, middle_ms, &diff_ms)) return 0;
    // Rounding is symmetric about zero: +1500 ms gives 1 and -1500 ms gives -1, while ±2300 ms
    // give ±2.
    return diff_ms >= 0 ? (diff_ms + 499) / 1000 : -((-diff_ms + 499) / 1000);
}

int64_t readCameraClock(const OnvifClient& client) {
    const std::string where = urlForLog(client.service_url);
    const int64_t sent_ms = wallClockMilliseconds();
    // Sent unsigned because signing needs the offset this call produces; the two clock samples
    // bracket the request to find its midpoint.
    Result<std::string> body = soapRequest(client, GET_SYSTEM_DATE_AND_TIME_ENVELOPE);
    const int64_t received_ms = wallClockMilliseconds();
    if (!body) {
        coreLog("[onvif] %s: GetSystemDateAndTime failed (%s); using local time", where.c_str(),
                coreErrorName(body.error()));
        return 0;
    }
    int64_t camera_s = 0;
    if (!cameraClockFromAnswer(*body, camera_s)) {
        coreLog("[onvif] %s: no UTCDateTime in GetSystemDateAndTime response; using local time", where.c_str());
        return 0;
    }
    const int64_t offset = cameraClockOffset(camera_s, sent_ms, received_ms);
    // A zero offset is returned without a log line.
    if (offset != 0) {
        coreLog("[onvif] %s: camera clock offset %llds; skewing WSSE timestamps", where.c_str(),
                static_cast<long long>(offset));
    }
    return offset;
}
