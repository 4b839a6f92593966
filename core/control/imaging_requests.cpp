/*
 * Builds the SOAP bodies for the ONVIF imaging operations and reads their replies by element name.
 * tokenOp wraps each operation in a timg element that carries the escaped video source token, and
 * setSettings nests a settings fragment inside SetImagingSettings. The get functions send a
 * request through onvifCall and parse the reply body, mapping every failure except OutOfMemory to
 * NoImaging. findImagingXAddr walks a GetServices reply one Service at a time to find the imaging
 * service address.
 */
#include "core/control/imaging_requests.h"

#include <algorithm>
#include <cmath>

#include "foundation/ascii_case.h"
#include "core/control/control_text.h"
#include "core/xml/xml_scanner.h"
#include "platform/float_text.h"

namespace {
constexpr std::string_view kTimg = "xmlns:timg=\"http://www.onvif.org/ver20/imaging/wsdl\"";
constexpr std::string_view kTt = "xmlns:tt=\"http://www.onvif.org/ver10/schema\"";

// Layout: <timg:Op ns><timg:VideoSourceToken>token</timg:VideoSourceToken>rest</timg:Op>. Only the
// token is escaped; rest is appended as is, so callers must pass finished XML.
std::string tokenOp(std::string_view op, std::string_view token, std::string_view rest) {
    std::string s = "<timg:";
    s.append(op).append(" ").append(kTimg).append("><timg:VideoSourceToken>").append(soapText(token, false));
    s.append("</timg:VideoSourceToken>").append(rest).append("</timg:").append(op).append(">");
    return s;
}

// ForcePersistence false asks the camera not to persist the change across a reboot, as ONVIF
// defines that flag.
std::string setSettings(std::string_view token, std::string_view settings) {
    return tokenOp("SetImagingSettings", token,
                   "<timg:ImagingSettings>" + std::string(settings) +
                       "</timg:ImagingSettings><timg:ForcePersistence>false</timg:ForcePersistence>");
}

// Returns the text of the first element with this name at or after from, or nullopt when the tag
// is missing or has no readable text.
std::optional<std::string_view> elementText(std::string_view body, std::string_view name, size_t from = 0) {
    StartTag tag = xmlFindStartTag(body, from, name);
    if (!tag.found) return std::nullopt;
    return xmlElementText(body, tag.end, tag.self_closing, name);
}

}  // namespace

std::string getServicesRequest() {
    return "<tds:GetServices xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\"><tds:IncludeCapability>false"
           "</tds:IncludeCapability></tds:GetServices>";
}

std::string getImagingSettingsRequest(std::string_view token) { return tokenOp("GetImagingSettings", token, ""); }

std::string getMoveOptionsRequest(std::string_view token) { return tokenOp("GetMoveOptions", token, ""); }

std::string focusContinuousRequest(std::string_view token, float speed, uint32_t timeout_ms) {
    // NaN becomes 0, and other speeds, infinities included, are clamped to [-1, 1]. The timeout is
    // written in seconds: 150 ms gives PT0.150S and 1000 ms gives PT1.000S.
    float limited = std::isnan(speed) ? 0.0f : std::clamp(speed, -1.0f, 1.0f);
    return tokenOp("Move", token,
                   "<timg:Focus><tt:Continuous " + std::string(kTt) + "><tt:Speed>" + fixedDecimals(limited, 2) +
                       "</tt:Speed><tt:Timeout>PT" + fixedDecimals(timeout_ms / 1000.0, 3) +
                       "S</tt:Timeout></tt:Continuous></timg:Focus>");
}

std::string focusRelativeRequest(std::string_view token, float speed) {
    // Only the sign of speed matters, so the step is always 0.01 in size; a speed of 0 or NaN
    // steps by -0.01.
    double distance = speed > 0 ? 0.01 : -0.01;
    return tokenOp("Move", token,
                   "<timg:Focus><tt:Relative " + std::string(kTt) + "><tt:Distance>" + fixedDecimals(distance, 3) +
                       "</tt:Distance></tt:Relative></timg:Focus>");
}

std::string imagingStopRequest(std::string_view token) { return tokenOp("Stop", token, ""); }

std::string autoFocusRequest(std::string_view token, bool on) {
    return setSettings(token, "<tt:Focus " + std::string(kTt) + "><tt:AutoFocusMode>" + (on ? "AUTO" : "MANUAL") +
                                  "</tt:AutoFocusMode></tt:Focus>");
}

std::string irisRequest(std::string_view token, float level) {
    return setSettings(token, "<tt:Exposure " + std::string(kTt) + "><tt:IrisLevel>" + fixedDecimals(level, 2) +
                                  "</tt:IrisLevel></tt:Exposure>");
}

ImagingSettings parseImagingSettings(std::string_view body) {
    ImagingSettings s;
    // AutoFocusMode is read only when a Focus element exists. auto_focus_is_auto is true only for
    // AUTO, compared ignoring case; any other mode text gives false.
    s.focus = xmlFindStartTag(body, 0, "Focus").found;
    if (s.focus) {
        auto mode = elementText(body, "AutoFocusMode");
        if (mode) {
            s.auto_focus_mode = true;
            s.auto_focus_is_auto = equalsIgnoreCase(*mode, "AUTO");
        }
    }
    auto iris = elementText(body, "IrisLevel");
    if (iris) {
        // The iris counts only when its text parses as a finite number; otherwise has_iris stays
        // false and the level stays 0.
        auto v = parseFloatText(*iris);
        if (v && std::isfinite(*v)) {
            s.has_iris = true;
            s.iris_level = *v;
        }
    }
    return s;
}

MoveOptions parseMoveOptions(std::string_view body) {
    // Each flag reflects only whether such a start tag appears anywhere in the body.
    return {xmlFindStartTag(body, 0, "Continuous").found, xmlFindStartTag(body, 0, "Relative").found};
}

// For each Service in turn, this reads the first Namespace after it and the first XAddr after that
// Namespace. It returns empty as soon as any of these tags is missing. A namespace matches when it
// contains /imaging/wsdl.
std::string findImagingXAddr(std::string_view body) {
    size_t from = 0;
    for (;;) {
        StartTag service = xmlFindStartTag(body, from, "Service");
        if (!service.found) return {};
        StartTag ns = xmlFindStartTag(body, service.end, "Namespace");
        if (!ns.found) return {};
        auto ns_text = xmlElementText(body, ns.end, ns.self_closing, "Namespace");
        StartTag xaddr = xmlFindStartTag(body, ns.end, "XAddr");
        if (!xaddr.found) return {};
        auto addr = xmlElementText(body, xaddr.end, xaddr.self_closing, "XAddr");
        if (ns_text && ns_text->find("/imaging/wsdl") != std::string_view::npos) return addr ? std::string(*addr) : "";
        // The next search starts after this XAddr, so each Service element is checked once and the
        // loop ends.
        from = xaddr.end;
    }
}

Result<ImagingSettings> getImagingSettings(const OnvifClient& c, std::string_view token) {
    auto body = onvifCall(c, getImagingSettingsRequest(token));
    // Every failure except OutOfMemory, including timeouts and faults, becomes NoImaging.
    if (!body) return body.error() == CoreError::OutOfMemory ? CoreError::OutOfMemory : CoreError::NoImaging;
    return parseImagingSettings(*body);
}

Result<MoveOptions> getMoveOptions(const OnvifClient& c, std::string_view token) {
    auto body = onvifCall(c, getMoveOptionsRequest(token));
    if (!body) return body.error() == CoreError::OutOfMemory ? CoreError::OutOfMemory : CoreError::NoImaging;
    return parseMoveOptions(*body);
}

Status focusContinuousMove(const OnvifClient& c, std::string_view token, float speed, uint32_t timeout_ms) {
    auto body = onvifCall(c, focusContinuousRequest(token, speed, timeout_ms));
    if (!body) return body.error();
    return {};
}
