// The camera tree's order, its plan and the folder list, without a window.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/config/state_folders.h"
#include "foundation/fixed_text.h"
#include "gui/sidebar/camera_tree_plan.h"
#include "gui/sidebar/device_order.h"
#include "gui/sidebar/folder_edit.h"
#include "gui/sidebar/view_option_labels.h"

namespace {
using Ids = std::vector<std::string>;

std::unique_ptr<StateSnapshot> snapshot(const Ids& cameraIds, const std::string& order = "") {
    auto s = std::make_unique<StateSnapshot>();
    std::memset(s.get(), 0, sizeof *s);
    for (size_t i = 0; i < cameraIds.size(); ++i) {
        copyToFixed(s->cameras[i].id, cameraIds[i]);
        copyToFixed(s->cameras[i].name, "Cam " + cameraIds[i]);
    }
    s->camera_count = static_cast<int>(cameraIds.size());
    copyToFixed(s->device_order, order);
    return s;
}

void addFolders(StateSnapshot& s, const Ids& names) {
    for (const std::string& n : names) ASSERT_TRUE(addFolder(s, "f-" + n, n));
}

Ids folderNames(const StateSnapshot& s) {
    Ids out;
    for (int i = 0; i < s.folder_count; ++i) out.emplace_back(fixedText(s.folders[i].name));
    return out;
}

// The tree as text: "folder[camera camera] camera".
std::string treeText(const CameraTreePlan& plan) {
    std::string out;
    for (size_t f = 0; f < plan.folders.size(); ++f) {
        out += plan.folders[f].name + "[";
        bool first = true;
        for (const TreeCameraEntry& c : plan.cameras)
            if (c.folder == static_cast<int>(f)) {
                out += (first ? "" : " ") + c.name;
                first = false;
            }
        out += "] ";
    }
    for (const TreeCameraEntry& c : plan.cameras)
        if (c.folder < 0) out += c.name + " ";
    if (!out.empty()) out.pop_back();
    return out;
}
}  // namespace

TEST(DeviceOrder, KeepsStoredIdsOfLiveCamerasAndAppendsTheRest) {
    struct Case {
        const char* stored;
        Ids expected;
    };
    const Case cases[] = {
        {"b,x,a", {"b", "a", "c"}},   // an unknown id is dropped, the missing camera appended
        {"", {"a", "b", "c"}},        // nothing stored: index order
        {",,c,,a,", {"c", "a", "b"}},  // empty pieces are skipped
        {"a,a", {"a", "a", "b", "c"}},  // a repeated id stays twice
        {"B,a", {"a", "b", "c"}},     // ids compare byte for byte
        {"c, b", {"c", "a", "b"}},    // no trimming: " b" names no camera
    };
    for (const Case& c : cases) {
        auto s = snapshot({"a", "b", "c"}, c.stored);
        EXPECT_EQ(reconcileDeviceOrder(*s), c.expected) << c.stored;
    }
}

TEST(DeviceOrder, DropsDeletedCamerasAndStoresTheOrderJoined) {
    auto s = snapshot({"a", "b", "c"}, "c,b,a");
    s->cameras[1].deleted = 1;
    const Ids order = reconcileDeviceOrder(*s);
    EXPECT_EQ(order, (Ids{"c", "a"}));
    storeDeviceOrder(*s, order);
    EXPECT_STREQ(s->device_order, "c,a");
}

TEST(DeviceOrder, AnOrderTooLongIsCutAndTheNextReconciliationMendsIt) {
    Ids ids;
    for (int i = 0; i < MAX_CAMERAS; ++i) ids.push_back(std::string(50, static_cast<char>('A' + i % 26)) + std::to_string(i));
    auto s = snapshot(ids);
    Ids reversed(ids.rbegin(), ids.rend());
    storeDeviceOrder(*s, reversed);
    EXPECT_EQ(std::strlen(s->device_order), sizeof s->device_order - 1);
    const Ids mended = reconcileDeviceOrder(*s);
    ASSERT_EQ(mended.size(), ids.size()) << "every camera is listed once";
    EXPECT_EQ(mended.front(), ids.back()) << "the stored order is kept where it survived";
}

TEST(CameraTreePlan, FoldersComeFirstAndCamerasFollowTheDeviceOrder) {
    auto s = snapshot({"a", "b", "c", "d"});
    addFolders(*s, {"Outdoor", "Empty"});
    copyToFixed(s->cameras[0].folder, "f-Outdoor");
    copyToFixed(s->cameras[2].folder, "f-Outdoor");
    copyToFixed(s->cameras[3].folder, "no-such-folder");
    EXPECT_EQ(treeText(planCameraTree(*s, {"c", "d", "a", "b"})), "Outdoor[Cam c Cam a] Empty[] Cam d Cam b");
    // Cameras missing from the order follow in index order; deleted ones are left out.
    s->cameras[1].deleted = 1;
    const CameraTreePlan plan = planCameraTree(*s, {"d"});
    EXPECT_EQ(treeText(plan), "Outdoor[Cam a Cam c] Empty[] Cam d");
    EXPECT_EQ(plan.cameraSlots, 4);
}

TEST(CameraTreePlan, ARepeatedIdRanksAtItsLastPlace) {
    auto s = snapshot({"a", "b", "c"});
    EXPECT_EQ(treeText(planCameraTree(*s, {"a", "b", "c", "a"})), "Cam b Cam c Cam a");
}

TEST(Folders, AddStopsAtTheLimitAndNeedsAnId) {
    auto s = snapshot({});
    for (int i = 0; i < MAX_FOLDERS; ++i) ASSERT_TRUE(addFolder(*s, "id" + std::to_string(i), "F"));
    EXPECT_FALSE(addFolder(*s, "one-more", "F"));
    EXPECT_EQ(s->folder_count, MAX_FOLDERS);
    auto t = snapshot({});
    EXPECT_FALSE(addFolder(*t, "", "No id"));
    EXPECT_EQ(t->folder_count, 0);
}

TEST(Folders, RenameCutsLongNamesAndReportsNoChangeForTheSameName) {
    auto s = snapshot({});
    addFolders(*s, {"Yard"});
    EXPECT_FALSE(renameFolder(*s, 0, "Yard"));
    EXPECT_FALSE(renameFolder(*s, 1, "Other"));
    const std::string longName = std::string(126, 'x') + "\xc3\xa9";  // the cut would split the last character
    EXPECT_TRUE(renameFolder(*s, 0, longName));
    EXPECT_EQ(std::string(s->folders[0].name), std::string(126, 'x'));
}

TEST(Folders, RemovingAFolderPutsItsCamerasBackAtTheTop) {
    auto s = snapshot({"a", "b", "c"}, "c,b,a");
    addFolders(*s, {"One", "Two", "Three"});
    copyToFixed(s->cameras[0].folder, "f-Two");
    copyToFixed(s->cameras[1].folder, "f-Two");
    s->cameras[1].deleted = 1;  // a deleted slot is cleared too
    copyToFixed(s->cameras[2].folder, "f-Three");
    ASSERT_TRUE(removeFolder(*s, 1));
    EXPECT_EQ(folderNames(*s), (Ids{"One", "Three"}));
    EXPECT_STREQ(s->cameras[0].folder, "");
    EXPECT_STREQ(s->cameras[1].folder, "");
    EXPECT_STREQ(s->cameras[2].folder, "f-Three");
    EXPECT_STREQ(s->folders[2].id, "") << "the freed record is cleared";
    EXPECT_EQ(treeText(planCameraTree(*s, reconcileDeviceOrder(*s))), "One[] Three[Cam c] Cam a");
    EXPECT_FALSE(removeFolder(*s, 2));
}

TEST(Folders, MoveTable) {
    struct Case {
        int from, to;
        bool after;
        bool changed;
        Ids expected;
    };
    const Case cases[] = {
        {0, 2, false, true, {"B", "A", "C"}},  // A dropped before C
        {2, 0, true, true, {"A", "C", "B"}},   // C dropped after A
        {0, 2, true, true, {"B", "C", "A"}},   // A dropped after the last: it goes last
        {1, 2, true, true, {"A", "C", "B"}},
        {2, 0, false, true, {"C", "A", "B"}},
        {0, 1, false, true, {"A", "B", "C"}},  // before its own successor: no visible change
        {1, 1, false, false, {"A", "B", "C"}},
        {-1, 1, false, false, {"A", "B", "C"}},
        {0, 3, false, false, {"A", "B", "C"}},
    };
    for (const Case& c : cases) {
        auto s = snapshot({});
        addFolders(*s, {"A", "B", "C"});
        EXPECT_EQ(moveFolder(*s, c.from, c.to, c.after), c.changed) << c.from << "," << c.to << "," << c.after;
        EXPECT_EQ(folderNames(*s), c.expected) << c.from << "," << c.to << "," << c.after;
    }
}

TEST(ViewOptionLabels, GridAndCellShapeLabels) {
    EXPECT_EQ(gridLabel(0), "Grid: Auto");
    EXPECT_EQ(gridLabel(-3), "Grid: Auto");
    EXPECT_EQ(gridLabel(4), "Grid: 4x4");
    EXPECT_EQ(videoLabel(true), "Video: Stretch");
    EXPECT_EQ(videoLabel(false), "Video: Fit");
    EXPECT_EQ(cellsLabel(1), "Cells: 16:9");
    EXPECT_EQ(cellsLabel(2), "Cells: 4:3");
    EXPECT_EQ(cellsLabel(5), "Cells: Fill");
    EXPECT_EQ(cellsLabel(0), "Cells: Fill");
}
