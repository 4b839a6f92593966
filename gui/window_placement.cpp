/*
 * Decides whether a saved window rectangle may be restored: it must be at least 400 by 300 and
 * share a positive area with some display.
 */
#include "gui/window_placement.h"

#include <algorithm>

bool placementLargeEnough(const ScreenRect& r) { return r.w >= 400 && r.h >= 300; }

bool placementOnScreen(const ScreenRect& r, const std::vector<ScreenRect>& displays) {
    // Edges are summed in 64 bits. Touching edges do not count: a window with left 1920 beside a
    // display that spans 0 to 1920 gives max 1920, which is not below min 1920.
    const int64_t left = r.x, top = r.y, right = left + int64_t{r.w}, bottom = top + int64_t{r.h};
    for (const ScreenRect& d : displays) {
        const int64_t dl = d.x, dt = d.y, dr = dl + int64_t{d.w}, db = dt + int64_t{d.h};
        if (std::max(left, dl) < std::min(right, dr) && std::max(top, dt) < std::min(bottom, db)) return true;
    }
    return false;
}
