/*
 * Picks a profile index by fixed priority: the override, the stored choice, a lone profile, then
 * the "sub" naming rule.
 */
#include "foundation/profile_choice.h"

#include "foundation/ascii_case.h"

namespace {
bool inRange(int32_t index, int count) { return index >= 0 && index < count; }
}  // namespace

int chooseProfileIndex(const std::vector<std::string_view>& names, const ProfileWish& wish) {
    const int n = static_cast<int>(names.size());
    if (n == 0) return -1;
    if (!wish.focus_view && inRange(wish.stream_override, n)) return wish.stream_override;
    if (inRange(wish.stored, n)) return wish.stored;
    if (n == 1) return 0;
    for (int i = 0; i < n; ++i)
        if (containsIgnoreCase(names[static_cast<size_t>(i)], "sub") != wish.focus_view) return i;
    return wish.focus_view ? 0 : n - 1;
}
