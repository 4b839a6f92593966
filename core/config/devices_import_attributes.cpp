/*
 * Reads the loosely written values of one imported Camera element into a CameraRecord. Attribute
 * text is found with xmlAttr and decoded with xmlUnescape. Integers follow atoi-like rules and are
 * held at the int32 ends; floats go through the platform float reader with hexadecimal, leading
 * space and prefix allowed. The two connection ports are then clamped into 0..65535.
 * readCameraAttributes gives absent attributes their defaults, except the area-zoom values, the
 * web port and, on an update, the PTZ protocol.
 */
#include "core/config/devices_import_attributes.h"

#include <algorithm>
#include <limits>

#include "core/xml/xml_scanner.h"
#include "foundation/fixed_text.h"
#include "foundation/ptz_protocols.h"
#include "platform/float_text.h"

namespace {
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Leading white space and one sign, as C's number readers take them; true for "-".
bool takeSpaceAndSign(std::string_view& text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    // Only one sign is taken: for "--5", the second "-" stops the digit loop in importInteger,
    // which gives 0.
    if (text.empty() || (text.front() != '+' && text.front() != '-')) return false;
    const bool negative = text.front() == '-';
    text.remove_prefix(1);
    return negative;
}

uint16_t clampedPort(int32_t value) {
    // For example, -5 gives 0 and 70000 gives 65535.
    if (value <= 0) return 0;
    return value > 65535 ? uint16_t{65535} : static_cast<uint16_t>(value);
}

// atoi of the value, or fallback when the value is empty or absent.
int32_t integerOr(const std::string& value, int32_t fallback) { return value.empty() ? fallback : importInteger(value); }

// Only lowercase "true" and "1" count, so "TRUE" and "yes" read as false.
bool trueWord(const std::string& value) { return value == "true" || value == "1"; }

// A protocol's word as written (case counts) or its stored number.
int32_t ptzProtocolOf(const std::string& value) {
    // The case-sensitive word is tried first; otherwise the value is read as a number, so "2"
    // passes 2 to knownPtzProtocol.
    if (const PtzProtocolRow* row = ptzProtocolNamed(value, false)) return row->value;
    return knownPtzProtocol(importInteger(value));
}
}  // namespace

std::string readXmlAttribute(std::string_view attributes, std::string_view name) {
    const auto raw = xmlAttr(attributes, name);
    return raw ? xmlUnescape(*raw) : std::string();
}

int32_t importInteger(std::string_view text) {
    const bool negative = takeSpaceAndSign(text);
    int64_t magnitude = 0;
    // The limit is 2^31, and the magnitude is held there at each digit, so long digit runs cannot
    // overflow int64. "-2147483648" reaches INT32_MIN, and "99999999999" clamps to INT32_MAX.
    constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        magnitude = std::min(limit, magnitude * 10 + (c - '0'));
    }
    const int64_t value = negative ? -magnitude : magnitude;
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

float importFloat(std::string_view text) {
    // Text with no number at its start gives 0.
    return parseFloatText(text, FloatRules{.hex = true, .leadingSpace = true, .prefix = true}).value_or(0.0f);
}

void readCameraAttributes(CameraRecord& camera, std::string_view attributes, bool isNew) {
    auto value = [attributes](const char* name) { return readXmlAttribute(attributes, name); };
    auto present = [attributes](const char* name) { return xmlAttr(attributes, name).has_value(); };

    const std::string host = value("host");
    const std::string name = value("name");
    copyToFixed(camera.host, host);
    // An empty or absent name takes the host, so the camera always has a name to show when it has
    // a host.
    copyToFixed(camera.name, name.empty() ? host : name);
    camera.onvif_port = clampedPort(integerOr(value("onvif_port"), 80));
    camera.rtsp_port = clampedPort(integerOr(value("rtsp_port"), 554));
    copyToFixed(camera.username, value("username"));
    copyToFixed(camera.password, value("password"));
    const std::string connect = value("connect");
    // An absent or empty connect means on; "0", "false" and also "yes" mean off.
    camera.connect = (connect.empty() || trueWord(connect)) ? 1 : 0;
    camera.grid_profile = integerOr(value("grid_profile"), -1);
    camera.focus_profile = integerOr(value("focus_profile"), -1);
    // The invert flags reset to 0 when they are absent, on an update as well.
    camera.invert_pan = trueWord(value("invert_pan")) ? 1 : 0;
    camera.invert_tilt = trueWord(value("invert_tilt")) ? 1 : 0;
    const std::string protocol = value("ptz_protocol");
    if (!protocol.empty()) camera.ptz_protocol = ptzProtocolOf(protocol);
    else if (isNew) camera.ptz_protocol = 0;
    // present() separates an absent attribute, which keeps the stored value, from an empty one,
    // which importFloat reads as 0.
    if (present("az_pan_span")) camera.az_pan_span = importFloat(value("az_pan_span"));
    if (present("az_tilt_span")) camera.az_tilt_span = importFloat(value("az_tilt_span"));
    if (present("az_zoom_min")) {
        const std::string v = value("az_zoom_min");
        // An empty az_zoom_min means "not set" (-1), the value the writer leaves out.
        camera.az_zoom_min = v.empty() ? -1.0f : importFloat(v);
    }
    if (present("az_zoom_max")) camera.az_zoom_max = importFloat(value("az_zoom_max"));
    if (present("web_port")) camera.web_port = importInteger(value("web_port"));
}
