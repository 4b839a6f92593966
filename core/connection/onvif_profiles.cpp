#include "core/connection/onvif_profiles.h"

#include "foundation/profile_choice.h"
#include "core/xml/xml_scanner.h"

namespace {

// The first Name element at or after a position. Profiles are visited in
// order, so the last answer is reused while it still lies ahead: a hostile
// answer of many profiles without names costs one scan, not one per profile.
class NameFinder {
public:
    explicit NameFinder(std::string_view body) : body_(body) {}
    std::optional<std::string_view> firstAfter(std::size_t from) {
        if (!searched_ || (found_.found && found_.end <= from)) {
            found_ = xmlFindStartTag(body_, from, "Name");
            text_ = std::nullopt;
            // Once no end tag follows some position, none follows any later one.
            if (found_.found && (found_.self_closing || found_.end < no_end_tag_from_)) {
                text_ = xmlElementText(body_, found_.end, found_.self_closing, "Name");
                if (!text_) no_end_tag_from_ = found_.end;
            }
            searched_ = true;
        }
        return text_;
    }

private:
    std::string_view body_;
    StartTag found_;
    std::optional<std::string_view> text_;
    std::size_t no_end_tag_from_ = std::string_view::npos;
    bool searched_ = false;
};

// One profile; `extent` is the text up to the end of the next Profiles tag,
// so every search inside it stops there.
MediaProfile readProfile(std::string_view extent, const StartTag& tag, std::string_view token, NameFinder& names) {
    MediaProfile p;
    p.token = std::string(token);
    std::optional<std::string_view> name_text = names.firstAfter(tag.end);
    p.name = name_text ? xmlUnescape(*name_text) : p.token;

    p.has_ptz = xmlFindStartTag(extent, tag.end, "PTZConfiguration").found;

    StartTag vsc = xmlFindStartTag(extent, tag.end, "VideoSourceConfiguration");
    if (vsc.found) {
        if (std::optional<std::string_view> t = xmlAttr(vsc.attributes, "token")) {
            p.video_source_token = std::string(*t);
            p.has_video_source_token = true;
        }
        StartTag src = xmlFindStartTag(extent, vsc.end, "SourceToken");
        if (src.found) {
            std::optional<std::string_view> text = xmlElementText(extent, src.end, src.self_closing, "SourceToken");
            if (text) {
                p.video_source_token = std::string(*text);
                p.has_video_source_token = true;
            }
        }
    }
    return p;
}

}  // namespace

std::vector<MediaProfile> parseProfiles(std::string_view body) {
    std::vector<MediaProfile> out;
    NameFinder names(body);
    StartTag tag = xmlFindStartTag(body, 0, "Profiles");
    while (tag.found) {
        StartTag next = xmlFindStartTag(body, tag.end, "Profiles");
        // The extent ends where the next Profiles tag begins; its end index
        // bounds every tag that starts before it.
        const std::size_t extent_end = next.found ? next.end : body.size();
        if (std::optional<std::string_view> token = xmlAttr(tag.attributes, "token")) {
            out.push_back(readProfile(body.substr(0, extent_end), tag, *token, names));
        }
        tag = next;
    }
    return out;
}

std::size_t chooseProfile(const std::vector<MediaProfile>& profiles, const ProfileWishes& wishes) {
    std::vector<std::string_view> names;
    names.reserve(profiles.size());
    for (const MediaProfile& p : profiles) names.emplace_back(p.name);
    const ProfileWish wish{wishes.focus_view, wishes.focus_view ? wishes.focus_profile : wishes.grid_profile,
                           wishes.stream_override};
    const int chosen = chooseProfileIndex(names, wish);
    return chosen < 0 ? 0 : static_cast<std::size_t>(chosen);
}
