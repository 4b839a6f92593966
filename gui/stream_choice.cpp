#include "gui/stream_choice.h"

namespace {
bool hasSub(const std::string& name) {
    return name.find("sub") != std::string::npos || name.find("Sub") != std::string::npos;
}
}  // namespace

int activeProfileIndex(const std::vector<std::string>& names, int stored, bool focusCamera) {
    const int n = static_cast<int>(names.size());
    if (n == 0) return -1;
    if (stored >= 0 && stored < n) return stored;
    if (n == 1) return 0;
    for (int i = 0; i < n; ++i)
        if (hasSub(names[static_cast<size_t>(i)]) != focusCamera) return i;
    return focusCamera ? 0 : n - 1;
}
