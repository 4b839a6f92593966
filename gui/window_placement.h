#pragma once
// Whether a saved window rectangle may be restored. Pure: the displays are passed in.

#include <cstdint>
#include <vector>

struct ScreenRect {
    int32_t x = 0, y = 0, w = 0, h = 0;
};

// w >= 400, h >= 300 and the rectangle overlaps at least one display by one
// pixel or more. Computed in 64 bits so that extreme saved values cannot overflow.
bool placementLargeEnough(const ScreenRect& r);
bool placementOnScreen(const ScreenRect& r, const std::vector<ScreenRect>& displays);
