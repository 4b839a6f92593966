/*
 * Builds the SOAP body of each ONVIF PTZ operation as a string and sends it through onvifCall.
 * Every builder wraps its arguments between open and close, which always put the profile token
 * first inside an element in the PTZ namespace. panTilt and zoomPart write the vector elements
 * together with their coordinate space. Most senders only need success, so discardBody turns the
 * reply into a Status; GetStatus parses a position through parsePtzStatus, and SetPreset checks
 * that the reply names a preset token.
 */
#include "core/control/onvif_ptz_requests.h"

#include <cmath>

#include "core/control/control_text.h"
#include "core/xml/xml_scanner.h"
#include "platform/float_text.h"

namespace {
constexpr std::string_view kTptz = "xmlns:tptz=\"http://www.onvif.org/ver20/ptz/wsdl\"";
constexpr std::string_view kTt = "xmlns:tt=\"http://www.onvif.org/ver10/schema\"";

// Leaves the operation element open so the caller can append its arguments before close adds the
// matching end tag; the profile token goes through soapText with false, unlike the preset name in
// setPresetRequest.
std::string open(std::string_view op, std::string_view token) {
    std::string s = "<tptz:";
    s += op;
    s += ' ';
    s += kTptz;
    s += "><tptz:ProfileToken>";
    s += soapText(token, false);
    s += "</tptz:ProfileToken>";
    return s;
}

std::string close(std::string_view op) { return "</tptz:" + std::string(op) + ">"; }

// space picks the last path segment of the ONVIF pan/tilt space URI, so one builder serves
// velocity, translation and position vectors; both values are written with plainNumber.
std::string panTilt(float pan, float tilt, std::string_view space) {
    return "<tt:PanTilt " + std::string(kTt) + " x=\"" + plainNumber(pan) + "\" y=\"" + plainNumber(tilt) +
           "\" space=\"http://www.onvif.org/ver10/tptz/PanTiltSpaces/" + std::string(space) + "\"/>";
}

std::string zoomPart(float zoom, std::string_view space) {
    return "<tt:Zoom " + std::string(kTt) + " x=\"" + plainNumber(zoom) +
           "\" space=\"http://www.onvif.org/ver10/tptz/ZoomSpaces/" + std::string(space) + "\"/>";
}

std::string simple(std::string_view op, std::string_view token) { return open(op, token) + close(op); }

// Every failure gives 0 rather than an error: a missing attribute, text parseFloatText rejects, or
// a parsed value that is infinite or NaN.
float attrFloat(std::string_view attrs, std::string_view name) {
    auto raw = xmlAttr(attrs, name);
    if (!raw) return 0;
    auto v = parseFloatText(*raw);
    if (!v || !std::isfinite(*v)) return 0;
    return *v;
}

// Keeps only the error of a call; the body of a successful reply is dropped.
Status discardBody(Result<std::string> r) {
    if (!r) return r.error();
    return {};
}
}  // namespace

std::string continuousMoveRequest(std::string_view token, float pan, float tilt, float zoom, uint32_t timeout_ms) {
    return open("ContinuousMove", token) + "<tptz:Velocity>" + panTilt(pan, tilt, "VelocityGenericSpace") +
           zoomPart(zoom, "VelocityGenericSpace") + "</tptz:Velocity>" + timeoutElement(timeout_ms) +
           close("ContinuousMove");
}

std::string relativeMoveRequest(std::string_view token, float pan, float tilt, float zoom) {
    return open("RelativeMove", token) + "<tptz:Translation>" + panTilt(pan, tilt, "TranslationGenericSpace") +
           zoomPart(zoom, "TranslationGenericSpace") + "</tptz:Translation>" + close("RelativeMove");
}

// Each axis flag adds its vector only when set; with both false the request carries an empty
// Position element.
std::string absoluteMoveRequest(std::string_view token, PtzPosition p, bool with_pan_tilt, bool with_zoom) {
    std::string position;
    if (with_pan_tilt) position += panTilt(p.pan, p.tilt, "PositionGenericSpace");
    if (with_zoom) position += zoomPart(p.zoom, "PositionGenericSpace");
    return open("AbsoluteMove", token) + "<tptz:Position>" + position + "</tptz:Position>" + close("AbsoluteMove");
}

std::string getStatusRequest(std::string_view token) { return simple("GetStatus", token); }

// Both axis elements are always present, each holding boolWord of its flag, so the camera gets an
// explicit value for each axis.
std::string stopRequest(std::string_view token, bool stop_pan_tilt, bool stop_zoom) {
    return open("Stop", token) + "<tptz:PanTilt>" + boolWord(stop_pan_tilt) + "</tptz:PanTilt><tptz:Zoom>" +
           boolWord(stop_zoom) + "</tptz:Zoom>" + close("Stop");
}

std::string gotoHomeRequest(std::string_view token) { return simple("GotoHomePosition", token); }

std::string gotoPresetRequest(std::string_view token, std::string_view preset_token) {
    return open("GotoPreset", token) + "<tptz:PresetToken>" + soapText(preset_token, false) + "</tptz:PresetToken>" +
           close("GotoPreset");
}

std::string setPresetRequest(std::string_view token, std::string_view preset_name) {
    return open("SetPreset", token) + "<tptz:PresetName>" + soapText(preset_name, true) + "</tptz:PresetName>" +
           close("SetPreset");
}

std::string removePresetRequest(std::string_view token, std::string_view preset_token) {
    return open("RemovePreset", token) + "<tptz:PresetToken>" + soapText(preset_token, false) + "</tptz:PresetToken>" +
           close("RemovePreset");
}

// Only the first Position start tag counts, and PanTilt and Zoom are searched from its end onward,
// not only inside it; a Position with neither leaves all three values at 0.
Result<PtzPosition> parsePtzStatus(std::string_view body) {
    StartTag position = xmlFindStartTag(body, 0, "Position");
    if (!position.found) return CoreError::NoPtz;
    PtzPosition p;
    StartTag pt = xmlFindStartTag(body, position.end, "PanTilt");
    if (pt.found) {
        p.pan = attrFloat(pt.attributes, "x");
        p.tilt = attrFloat(pt.attributes, "y");
    }
    StartTag z = xmlFindStartTag(body, position.end, "Zoom");
    if (z.found) p.zoom = attrFloat(z.attributes, "x");
    return p;
}

Status ptzContinuousMove(const OnvifClient& c, std::string_view token, float pan, float tilt, float zoom,
                         uint32_t timeout_ms) {
    return discardBody(onvifCall(c, continuousMoveRequest(token, pan, tilt, zoom, timeout_ms)));
}

Status ptzRelativeMove(const OnvifClient& c, std::string_view token, float pan, float tilt, float zoom) {
    return discardBody(onvifCall(c, relativeMoveRequest(token, pan, tilt, zoom)));
}

Status ptzAbsoluteMove(const OnvifClient& c, std::string_view token, PtzPosition p, bool with_pan_tilt,
                       bool with_zoom) {
    return discardBody(onvifCall(c, absoluteMoveRequest(token, p, with_pan_tilt, with_zoom)));
}

// Transport errors come back unchanged; a reply without Position becomes NoPtz through
// parsePtzStatus.
Result<PtzPosition> ptzGetStatus(const OnvifClient& c, std::string_view token) {
    auto body = onvifCall(c, getStatusRequest(token));
    if (!body) return body.error();
    return parsePtzStatus(*body);
}

Status ptzStop(const OnvifClient& c, std::string_view token, bool stop_pan_tilt, bool stop_zoom) {
    return discardBody(onvifCall(c, stopRequest(token, stop_pan_tilt, stop_zoom)));
}

Status ptzGotoHome(const OnvifClient& c, std::string_view token) {
    return discardBody(onvifCall(c, gotoHomeRequest(token)));
}

Status ptzGotoPreset(const OnvifClient& c, std::string_view token, std::string_view preset_token) {
    return discardBody(onvifCall(c, gotoPresetRequest(token, preset_token)));
}

// Succeeds only when the reply holds a PresetToken element with non-empty text and gives NoPtz
// otherwise; the token itself is not returned.
Status ptzSetPreset(const OnvifClient& c, std::string_view token, std::string_view preset_name) {
    auto body = onvifCall(c, setPresetRequest(token, preset_name));
    if (!body) return body.error();
    StartTag tag = xmlFindStartTag(*body, 0, "PresetToken");
    if (!tag.found) return CoreError::NoPtz;
    auto text = xmlElementText(*body, tag.end, tag.self_closing, "PresetToken");
    if (!text || text->empty()) return CoreError::NoPtz;
    return {};
}

Status ptzRemovePreset(const OnvifClient& c, std::string_view token, std::string_view preset_token) {
    return discardBody(onvifCall(c, removePresetRequest(token, preset_token)));
}
