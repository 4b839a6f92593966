/*
 * Builds the tree's plan from a state snapshot: the folders in snapshot order, then the cameras
 * that are not deleted, sorted by their rank in the given id order. cameraRanks gives each camera
 * index its position in the order. planCameraTree stable-sorts camera indexes by that rank, skips
 * deleted cameras and turns each camera's folder id into a folder index. The counts are clamped to
 * MAX_CAMERAS and MAX_FOLDERS, so only that many records are read.
 */
#include "gui/sidebar/camera_tree_plan.h"

#include <algorithm>
#include <climits>
#include <string_view>

#include "foundation/fixed_text.h"

namespace {
// The rank of each camera: its last position in the order, or INT_MAX when absent.
std::vector<int> cameraRanks(const StateSnapshot& s, int count, const std::vector<std::string>& order) {
    // Each id ranks only the first camera that has it, and a later position overwrites an earlier
    // one: with order {a, b, a}, camera a gets rank 2. A camera whose id is not listed keeps
    // INT_MAX and sorts last.
    std::vector<int> rank(static_cast<size_t>(count), INT_MAX);
    for (size_t pos = 0; pos < order.size(); ++pos) {
        for (int i = 0; i < count; ++i) {
            if (fixedText(s.cameras[i].id) == order[pos]) {
                rank[static_cast<size_t>(i)] = static_cast<int>(pos);
                break;  // an id names the first camera that has it
            }
        }
    }
    return rank;
}
}  // namespace

CameraTreePlan planCameraTree(const StateSnapshot& s, const std::vector<std::string>& order) {
    CameraTreePlan plan;
    const int count = std::clamp(s.camera_count, 0, MAX_CAMERAS);
    plan.cameraSlots = count;
    const int folders = std::clamp(s.folder_count, 0, MAX_FOLDERS);
    for (int f = 0; f < folders; ++f)
        plan.folders.push_back({std::string(fixedText(s.folders[f].id)), std::string(fixedText(s.folders[f].name))});

    const std::vector<int> rank = cameraRanks(s, count, order);
    std::vector<int> byRank(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) byRank[static_cast<size_t>(i)] = i;
    // stable_sort keeps equal ranks in index order, so the unlisted cameras, all at INT_MAX,
    // follow the listed ones by index.
    std::stable_sort(byRank.begin(), byRank.end(),
                     [&rank](int a, int b) { return rank[static_cast<size_t>(a)] < rank[static_cast<size_t>(b)]; });

    for (int i : byRank) {
        const CameraRecord& c = s.cameras[i];
        if (c.deleted != 0) continue;
        TreeCameraEntry entry{i, -1, std::string(fixedText(c.name))};
        const std::string_view folder = fixedText(c.folder);
        // An empty folder id, or one that names no listed folder, leaves the camera at the top
        // level (folder -1).
        if (!folder.empty()) {
            for (int f = 0; f < folders; ++f) {
                if (plan.folders[static_cast<size_t>(f)].id == folder) {
                    entry.folder = f;
                    break;
                }
            }
        }
        plan.cameras.push_back(std::move(entry));
    }
    return plan;
}
