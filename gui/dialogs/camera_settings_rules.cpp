/*
 * Turns the dialog's field texts into values to store, or into a refusal message. It checks the
 * host, then the ONVIF, RTSP and web ports, and stops at the first failure. Ports are read from
 * their leading digits, and too-large values are clamped to 65536 so the range checks reject them.
 * storedProfile and profileChoice translate between stored profile preferences and choice indices,
 * where index 0 is automatic.
 */
#include "gui/dialogs/camera_settings_rules.h"

#include <cctype>
#include <optional>
#include <string_view>

#include "foundation/blank_trim.h"
#include "foundation/control_bytes.h"
#include "foundation/integer_text.h"

namespace {
constexpr uint64_t MAX_PORT = 65535;

// The decimal digits the text begins with; nullopt when it begins with none.
// A value above 65535 comes back as 65536 (out of range either way).
std::optional<uint64_t> leadingNumber(std::string_view text) {
    // Only leading digits count: "8080abc" reads as 8080, and "abc" reads as none.
    size_t n = 0;
    while (n < text.size() && std::isdigit(static_cast<unsigned char>(text[n]))) ++n;
    if (n == 0) return std::nullopt;
    const std::optional<ParsedInteger> v = parseInteger(text.substr(0, n), IntegerRules{});
    // A failed parse of an all-digit text is treated like a too-large value, so neither passes a
    // later range check.
    if (!v || v->magnitude > MAX_PORT) return MAX_PORT + 1;
    return v->magnitude;
}

// A port text: its leading number, or the default when it has none.
std::optional<uint16_t> portValue(const std::string& text, uint16_t fallback) {
    const std::optional<uint64_t> v = leadingNumber(text);
    // An empty field, or one that begins with a non-digit such as a space, gets the default; "0"
    // is refused.
    if (!v) return fallback;
    if (*v < 1 || *v > MAX_PORT) return std::nullopt;
    return static_cast<uint16_t>(*v);
}

// The web port: trimmed, signed; empty or not a number is 0 (use the ONVIF port).
std::optional<int32_t> webPortValue(const std::string& text) {
    std::string_view t = trimBlanks(text, XML_BLANKS);
    bool negative = false;
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    const std::optional<uint64_t> v = leadingNumber(t);
    if (!v) return 0;
    // A sign is allowed, but "-0" is the only negative text that passes, as 0; "-5" is refused and
    // "+5" gives 5.
    if (negative && *v != 0) return std::nullopt;
    if (*v > MAX_PORT) return std::nullopt;
    return static_cast<int32_t>(*v);
}
}  // namespace

bool acceptableHost(const std::string& host) {
    if (host.empty()) return false;
    for (char c : host) {
        if (isControlByte(c) || c == ' ' || c == '/' || c == '?' || c == '#' || c == '@') return false;
    }
    return true;
}

CameraFormCheck checkCameraForm(const CameraForm& form) {
    CameraFormCheck check;
    CameraFormValues& v = check.values;
    if (!acceptableHost(form.host)) {
        check.error = "The camera host must not be empty and must not contain spaces, control characters, "
                      "'/', '?', '#' or '@'.";
        return check;
    }
    const std::optional<uint16_t> onvif = portValue(form.onvifPort, 80);
    if (!onvif) {
        check.error = "The ONVIF port must be a number from 1 to 65535.";
        return check;
    }
    const std::optional<uint16_t> rtsp = portValue(form.rtspPort, 554);
    if (!rtsp) {
        check.error = "The RTSP port must be a number from 1 to 65535.";
        return check;
    }
    const std::optional<int32_t> web = webPortValue(form.webPort);
    if (!web) {
        check.error = "The Web/API port must be empty (same as the ONVIF port) or a number from 1 to 65535.";
        return check;
    }
    v.host = form.host;
    // The host was already checked to be non-empty, so the name stored here is never empty.
    v.name = form.name.empty() ? form.host : form.name;
    v.username = form.username;
    v.password = form.password;
    v.onvifPort = *onvif;
    v.rtspPort = *rtsp;
    v.webPort = *web;
    if (form.password.empty())
        check.warning = "No password is set. Most cameras refuse a connection without one.";
    return check;
}

int32_t storedProfile(int32_t stored, int openedChoice, int choice) {
    // With stored 7 and opened choice 3, choice 3 keeps 7; choice 0 stores -1 and choice 2 stores
    // 1.
    if (choice == openedChoice) return stored;
    return choice - 1;
}

int profileChoice(int32_t stored, int known) {
    if (stored < 0) return 0;
    // Stored 1 with 3 known names shows choice 2; stored 5 with 3 known names shows choice 3.
    return stored + 1 > known ? known : stored + 1;
}
