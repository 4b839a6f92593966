/*
 * Reads an ONVIF camera's preset list and publishes it with its packed PTZ capability flags.
 * refreshPresets copies the capability record and current profile token under the control lock,
 * then calls getPresets, which sends GetPresets and parses the answer with parsePresets. Caps and
 * list then go to publishPtz inside publishWhileWanted.
 */
#include "core/control/ptz_presets.h"

#include <algorithm>

#include "boundary/bridge.h"
#include "core/camera_lifecycle.h"
#include "core/core_log.h"
#include "core/xml/xml_scanner.h"

namespace {
// Ends an element name at '>', '/' or whitespace, so "</tt:Name>" yields "tt:Name".
bool isNameChar(char c) { return c != '>' && c != '/' && c != ' ' && c != '\t' && c != '\r' && c != '\n'; }

// Where the element whose start tag ends at `from` ends: at its "</...Preset>"
// end tag, or the end of the text when it has none.
size_t presetElementEnd(std::string_view body, size_t from) {
    size_t pos = from;
    while ((pos = body.find("</", pos)) != std::string_view::npos) {
        size_t name_start = pos + 2, name_end = name_start;
        while (name_end < body.size() && isNameChar(body[name_end])) ++name_end;
        // Matches on the local name, so "</tptz:Preset>" ends the element while
        // "</tt:PresetToken>" does not.
        if (xmlLocalName(body.substr(name_start, name_end - name_start)) == "Preset") return pos;
        pos = name_end;
    }
    return body.size();
}
}  // namespace

std::string getPresetsRequest(std::string_view profile_token) {
    return "<tptz:GetPresets xmlns:tptz=\"http://www.onvif.org/ver20/ptz/wsdl\"><tptz:ProfileToken>" +
           std::string(profile_token) + "</tptz:ProfileToken></tptz:GetPresets>";
}

// Self-closing presets and presets without a token attribute are skipped, but `from` still moves
// past their tag, so the loop always advances. The Name search is cut off at the preset's end tag,
// so a preset without a Name cannot take the next preset's Name.
std::vector<PresetEntry> parsePresets(std::string_view body, size_t limit) {
    limit = std::min(limit, PRESET_LIST_CAP);
    std::vector<PresetEntry> out;
    size_t from = 0;
    while (out.size() < limit) {
        StartTag tag = xmlFindStartTag(body, from, "Preset");
        if (!tag.found) break;
        from = tag.end;
        if (tag.self_closing) continue;
        auto token = xmlAttr(tag.attributes, "token");
        if (!token) continue;
        std::string_view element = body.substr(0, presetElementEnd(body, tag.end));
        PresetEntry e;
        e.token = std::string(*token);
        StartTag name = xmlFindStartTag(element, tag.end, "Name");
        auto text = name.found ? xmlElementText(element, name.end, name.self_closing, "Name") : std::nullopt;
        e.name = text ? xmlUnescape(*text) : e.token;
        out.push_back(std::move(e));
    }
    return out;
}

Result<std::vector<PresetEntry>> getPresets(const OnvifClient& c, std::string_view profile_token, size_t limit) {
    auto body = onvifCall(c, getPresetsRequest(profile_token));
    if (!body) return body.error();
    return parsePresets(*body, limit);
}

// Bit i of flags is set for entry i of bits, in the order listed: a camera with only continuous
// pan/tilt and home gets 1 | 64 = 65.
PtzCaps packPtzCaps(const PtzCapabilityRecord& c) {
    PtzCaps caps{};
    const bool bits[7] = {c.continuous_pan_tilt, c.continuous_zoom, c.absolute_pan_tilt, c.absolute_zoom,
                          c.relative_pan_tilt, c.relative_zoom, c.home};
    for (unsigned i = 0; i < 7; ++i) {
        if (bits[i]) caps.flags |= 1u << i;
    }
    caps.max_presets = c.max_presets;
    return caps;
}

// The pointers point into the strings of presets, so they are valid only for the length of the
// gui_set_ptz call; an empty list goes out as null arrays with count 0.
void publishPtz(int32_t camera, const PtzCaps& caps, const std::vector<PresetEntry>& presets) {
    std::vector<const char*> names, tokens;
    for (const auto& p : presets) {
        names.push_back(p.name.c_str());
        tokens.push_back(p.token.c_str());
    }
    if (presets.empty()) {
        gui_set_ptz(camera, &caps, nullptr, nullptr, 0);
    } else {
        gui_set_ptz(camera, &caps, names.data(), tokens.data(), static_cast<int>(presets.size()));
    }
}

// Copies what it needs under the lock and releases it before the network call. Without a token
// nothing is published. A max_presets of 0 skips both the request and the presets flag; a failed
// request is logged and publishes an empty list with the flag still set. It returns success in
// every case.
Status refreshPresets(CameraObject* object, int32_t camera, const OnvifClient& client) {
    PtzCapabilityRecord record;
    std::string token;
    bool has_token = false;
    {
        ControlState& c = object->control;
        MutexLock guard(c.lock);
        record = c.caps;
        if (c.ptz_token_index < c.ptz_profile_tokens.size()) {
            token = c.ptz_profile_tokens[c.ptz_token_index];
            has_token = true;
        }
    }
    if (!has_token) return {};
    std::vector<PresetEntry> list;
    if (record.max_presets != 0) {
        auto got = getPresets(client, token, record.max_presets);
        if (got) {
            list = std::move(*got);
        } else {
            coreLog("[ptz] camera %d: get presets failed (%s)", camera, coreErrorName(got.error()));
        }
    }
    PtzCaps caps = packPtzCaps(record);
    if (record.max_presets != 0) caps.flags |= PTZ_CAP_PRESETS;
    publishWhileWanted(object, [&] { publishPtz(camera, caps, list); });
    return {};
}
