/*
 * Reads and writes the device_order field. reconcileDeviceOrder splits it on commas, keeps the
 * pieces that name a live camera, then appends every other live camera's id in index order.
 * storeDeviceOrder joins a list back together with commas.
 */
#include "gui/sidebar/device_order.h"

#include <algorithm>
#include <string_view>

#include "foundation/fixed_text.h"

namespace {
// True when some camera among the first camera_count (clamped) is not deleted and has exactly this
// id.
bool liveCameraWithId(const StateSnapshot& s, std::string_view id) {
    const int count = std::clamp(s.camera_count, 0, MAX_CAMERAS);
    for (int i = 0; i < count; ++i)
        if (s.cameras[i].deleted == 0 && fixedText(s.cameras[i].id) == id) return true;
    return false;
}
}  // namespace

std::vector<std::string> reconcileDeviceOrder(const StateSnapshot& s) {
    std::vector<std::string> order;
    const std::string_view stored = fixedText(s.device_order);
    size_t start = 0;
    // Looping while start ≤ size also reads the piece after the last comma: "a,,b" gives "a", "",
    // "b", and the empty piece is dropped. An empty field gives one empty piece, so nothing is
    // kept.
    while (start <= stored.size()) {
        size_t comma = stored.find(',', start);
        if (comma == std::string_view::npos) comma = stored.size();
        const std::string_view piece = stored.substr(start, comma - start);
        if (!piece.empty() && liveCameraWithId(s, piece)) order.emplace_back(piece);
        start = comma + 1;
    }
    const int count = std::clamp(s.camera_count, 0, MAX_CAMERAS);
    for (int i = 0; i < count; ++i) {
        if (s.cameras[i].deleted != 0) continue;
        const std::string id(fixedText(s.cameras[i].id));
        // A linear search, so an id already listed, even twice, is not added again.
        if (std::find(order.begin(), order.end(), id) == order.end()) order.push_back(id);
    }
    return order;
}

void storeDeviceOrder(StateSnapshot& s, const std::vector<std::string>& order) {
    std::string joined;
    for (const std::string& id : order) {
        if (!joined.empty()) joined += ',';
        joined += id;
    }
    copyToFixed(s.device_order, joined);
}
