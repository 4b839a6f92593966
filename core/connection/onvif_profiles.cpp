#include "core/connection/onvif_profiles.h"

#include "core/xml/xml_scanner.h"

namespace {

MediaProfile readProfile(std::string_view body, const StartTag& tag, std::string_view token, std::size_t extent_end) {
    MediaProfile p;
    p.token = std::string(token);
    StartTag name = xmlFindStartTag(body, tag.end, "Name");
    std::optional<std::string_view> name_text;
    if (name.found) name_text = xmlElementText(body, name.end, name.self_closing, "Name");
    p.name = name_text ? xmlUnescape(*name_text) : p.token;

    StartTag ptz = xmlFindStartTag(body, tag.end, "PTZConfiguration");
    p.has_ptz = ptz.found && ptz.end <= extent_end;

    StartTag vsc = xmlFindStartTag(body, tag.end, "VideoSourceConfiguration");
    if (vsc.found && vsc.end <= extent_end) {
        if (std::optional<std::string_view> t = xmlAttr(vsc.attributes, "token")) {
            p.video_source_token = std::string(*t);
            p.has_video_source_token = true;
        }
        StartTag src = xmlFindStartTag(body, vsc.end, "SourceToken");
        if (src.found && src.end <= extent_end) {
            std::optional<std::string_view> text = xmlElementText(body, src.end, src.self_closing, "SourceToken");
            if (text) {
                p.video_source_token = std::string(*text);
                p.has_video_source_token = true;
            }
        }
    }
    return p;
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool containsSub(std::string_view name) {
    for (std::size_t i = 0; i + 3 <= name.size(); ++i) {
        if (lowerAscii(name[i]) == 's' && lowerAscii(name[i + 1]) == 'u' && lowerAscii(name[i + 2]) == 'b') return true;
    }
    return false;
}

bool inRange(int32_t index, std::size_t count) { return index >= 0 && static_cast<std::size_t>(index) < count; }

}  // namespace

std::vector<MediaProfile> parseProfiles(std::string_view body) {
    std::vector<MediaProfile> out;
    StartTag tag = xmlFindStartTag(body, 0, "Profiles");
    while (tag.found) {
        StartTag next = xmlFindStartTag(body, tag.end, "Profiles");
        // The extent ends where the next Profiles tag begins; its end index
        // bounds every tag that starts before it.
        const std::size_t extent_end = next.found ? next.end : body.size();
        if (std::optional<std::string_view> token = xmlAttr(tag.attributes, "token")) {
            out.push_back(readProfile(body, tag, *token, extent_end));
        }
        tag = next;
    }
    return out;
}

std::size_t chooseProfile(const std::vector<MediaProfile>& profiles, const ProfileWishes& wishes) {
    const std::size_t count = profiles.size();
    if (!wishes.focus_view && inRange(wishes.stream_override, count)) {
        return static_cast<std::size_t>(wishes.stream_override);
    }
    const int32_t preference = wishes.focus_view ? wishes.focus_profile : wishes.grid_profile;
    if (inRange(preference, count)) return static_cast<std::size_t>(preference);
    if (count < 2) return 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (containsSub(profiles[i].name) != wishes.focus_view) return i;
    }
    return wishes.focus_view ? 0 : count - 1;
}
