#pragma once
// Media profiles from a GetProfiles answer, and the choice of the profile to
// stream for the current view.

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/runtime_records.h"

// Every Profiles element with a token, in the answer's order.
std::vector<MediaProfile> parseProfiles(std::string_view body);

struct ProfileWishes {
    int32_t stream_override = -1;  // from the GUI; -1 = none
    bool focus_view = false;
    int32_t grid_profile = -1;
    int32_t focus_profile = -1;
};

// The index to stream (profiles must not be empty); the rule is
// chooseProfileIndex's, which the Stream menu's mark follows too.
std::size_t chooseProfile(const std::vector<MediaProfile>& profiles, const ProfileWishes& wishes);
