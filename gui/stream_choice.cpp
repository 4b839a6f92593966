/*
 * Picks the menu-marked profile index by checking, in order, the region override (grid cameras
 * only), the stored index, a single profile, then the "sub" name rule.
 */
#include "gui/stream_choice.h"

#include "foundation/ascii_case.h"

namespace {
bool inRange(int index, int count) { return index >= 0 && index < count; }
}  // namespace

int activeProfileIndex(const std::vector<std::string>& names, int stored, bool focusCamera, int streamOverride) {
    const int n = static_cast<int>(names.size());
    if (n == 0) return -1;
    if (!focusCamera && inRange(streamOverride, n)) return streamOverride;
    if (inRange(stored, n)) return stored;
    if (n == 1) return 0;
    for (int i = 0; i < n; ++i)
        if (containsIgnoreCase(names[static_cast<size_t>(i)], "sub") != focusCamera) return i;
    return focusCamera ? 0 : n - 1;
}
