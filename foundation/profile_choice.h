#pragma once
// Which media profile a camera streams: the core asks the device for it and
// the Stream menu marks it, so both sides take it from here and cannot drift.
// Pure.

#include <cstdint>
#include <string_view>
#include <vector>

struct ProfileWish {
    bool focus_view = false;       // the camera is the focus camera
    int32_t stored = -1;           // focus_profile in focus view, else grid_profile; -1 automatic
    int32_t stream_override = -1;  // the shown layout region's override; -1 none
};

// The override wins for every camera but the focus camera, then the stored
// choice. Automatic: the focus camera takes the first name without "sub"
// (ASCII letters in any case), other cameras the first name with it; failing
// that index 0 (focus) or the last. Out-of-range choices are ignored.
// -1 when there are no profiles.
int chooseProfileIndex(const std::vector<std::string_view>& names, const ProfileWish& wish);
