/*
 * Unit tests for the layout view's pure functions, run on LayoutRecord values built in memory with
 * no window or program. Two helpers fill a record's grid size and cells; each test then checks one
 * function: which cameras a layout shows and where, which regions get placeholders, which stream
 * each camera uses, which layouts hold a camera, lookup by id, and the empty-grid text and its
 * box. Several cases feed out-of-range regions, counts or ids to check the functions stay inside
 * the grid and the record.
 */
#include "gui/layout_view.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {
// The record is value-initialised, so unset fields are zero; the id is always "l1", and cell_count
// counts the cells given.
LayoutRecord layout(int rows, int cols, std::initializer_list<LayoutCell> cells) {
    LayoutRecord l{};
    std::strcpy(l.id, "l1");
    l.rows = rows;
    l.cols = cols;
    for (const LayoutCell& c : cells) l.cells[l.cell_count++] = c;
    return l;
}
// stream -1 is the default, which the override test expects back for cameras without an override;
// camera -1 makes a region with no camera by index.
LayoutCell cell(int x, int y, int w, int h, int camera, int stream = -1) {
    LayoutCell c{};
    c.x = x;
    c.y = y;
    c.w = w;
    c.h = h;
    c.camera_index = camera;
    c.stream = stream;
    return c;
}
}  // namespace

TEST(LayoutView, ACameraNamedTwiceIsShownInItsFirstRegionOnly) {
    // Camera 3 is named in two regions and only the first is kept; camera 1 spans both columns of
    // row 1, so the grid is fully covered.
    const LayoutRecord l = layout(2, 2, {cell(0, 0, 1, 1, 3), cell(1, 0, 1, 1, 3), cell(0, 1, 2, 1, 1)});
    const auto items = layoutViewItems(l, 4);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].camera, 3);
    EXPECT_EQ(items[0].region, (GridRegion{0, 0, 1, 1}));
    EXPECT_EQ(items[1].camera, 1);
    EXPECT_EQ(items[1].region, (GridRegion{0, 1, 2, 1}));
    // The second region names a camera, so it gets no placeholder either.
    EXPECT_TRUE(layoutPlaceholders(l).empty());
}

TEST(LayoutView, CamerasWithoutACellAreSkipped) {
    // With two cameras, index 7 is out of range and -1 names none, leaving only camera 0.
    const LayoutRecord l = layout(1, 3, {cell(0, 0, 1, 1, 7), cell(1, 0, 1, 1, -1), cell(2, 0, 1, 1, 0)});
    const auto items = layoutViewItems(l, 2);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].camera, 0);
    EXPECT_EQ(layoutCameras(l, 2), std::vector<int>{0});
}

TEST(LayoutView, PlaceholdersCoverEmptyRegionsAndUncoveredCells) {
    // The region at column 1 spanning both rows names no camera and becomes a placeholder; cell
    // 0,1 lies in no region and becomes another, listed after it.
    const LayoutRecord l = layout(2, 2, {cell(0, 0, 1, 1, 0), cell(1, 0, 1, 2, -1)});
    const auto holes = layoutPlaceholders(l);
    ASSERT_EQ(holes.size(), 2u);
    EXPECT_EQ(holes[0], (GridRegion{1, 0, 1, 2}));
    EXPECT_EQ(holes[1], (GridRegion{0, 1, 1, 1}));
}

TEST(LayoutView, HostileRegionsStayInsideTheGrid) {
    // The oversized region is clamped to the whole 2 x 2 grid, so no cell is left uncovered and no
    // placeholder is made.
    const LayoutRecord l = layout(2, 2, {cell(-5, -5, 100, 100, 0), cell(1, 1, -3, 0, 1)});
    EXPECT_TRUE(layoutPlaceholders(l).empty());
    LayoutRecord broken = layout(1, 1, {});
    // A cell count far beyond the cells held must not make the function read past them.
    broken.cell_count = 100000;
    EXPECT_NO_FATAL_FAILURE(layoutViewItems(broken, 128));
}

TEST(LayoutView, StreamOverridesTakeTheRegionTheCameraIsShownIn) {
    // Camera 3 is shown in its first region, so that region's stream 1 wins over the second's 0;
    // camera 5 has no stream set and camera 0 is in no region, so both stay -1.
    const LayoutRecord l = layout(1, 3, {cell(0, 0, 1, 1, 3, 1), cell(1, 0, 1, 1, 3, 0), cell(2, 0, 1, 1, 5)});
    int ov[MAX_CAMERAS];
    layoutStreamOverrides(l, ov);
    EXPECT_EQ(ov[3], 1);
    EXPECT_EQ(ov[5], -1);
    EXPECT_EQ(ov[0], -1);
}

TEST(LayoutView, ARegionHoldsACameraByIndexOrByItsStoredId) {
    LayoutCell byIndex = cell(0, 0, 1, 1, 3);
    LayoutCell byId = cell(0, 0, 1, 1, -1);
    std::strcpy(byId.camera, "cam-3");
    const LayoutCell other = cell(0, 0, 1, 1, 4);
    // Layouts one, two and four hold camera 3 by index or by id, giving 3; the third holds camera
    // 4 only.
    const std::vector<LayoutRecord> all{layout(1, 1, {byIndex}), layout(1, 1, {byId}), layout(1, 1, {other}),
                                        layout(1, 2, {other, byId})};
    EXPECT_EQ(layoutsHoldingCamera(all, 3, "cam-3"), 3);
    EXPECT_EQ(layoutsHoldingCamera(all, 3, ""), 1);  // without an id only the index matches
    // A region with no index must not match merely because both ids are empty.
    EXPECT_FALSE(regionHoldsCamera(cell(0, 0, 1, 1, -1), 3, ""));  // an empty region and an empty id
}

TEST(LayoutView, FindLayoutByItsWholeId) {
    std::vector<LayoutRecord> all{layout(1, 1, {}), layout(2, 2, {}), layout(3, 3, {})};
    std::strcpy(all[0].id, "a1");
    std::strcpy(all[1].id, "b2");
    // A full-length id with no terminator must still compare whole, and only within its field.
    std::memset(all[2].id, 'c', sizeof all[2].id);  // an id filling its whole field, without a terminator
    const std::string full(sizeof all[2].id, 'c');
    EXPECT_EQ(findLayout(all, "b2"), &all[1]);
    EXPECT_EQ(findLayout(all, full), &all[2]);
    // Only an exact id matches: a prefix or a longer id does not.
    EXPECT_EQ(findLayout(all, "b"), nullptr);  // a prefix is another id
    EXPECT_EQ(findLayout(all, "b22"), nullptr);
    EXPECT_EQ(findLayout(all, ""), nullptr);
    // The lookup through a const vector returns a pointer into the same vector.
    const std::vector<LayoutRecord>& shown = all;
    EXPECT_EQ(findLayout(shown, "a1"), &all[0]);
    EXPECT_EQ(findLayout(std::vector<LayoutRecord>{}, "a1"), nullptr);
}

TEST(LayoutView, TheEmptyGridSaysWhatToDo) {
    const std::string emptyLayout = "Empty layout.\nPress Edit (Ctrl+E) and drag cameras from the sidebar into the cells.";
    const std::string noViews = "No views open.\nDouble-click a camera or a layout in the sidebar.";
    const std::string noCameras = "No cameras configured.\nAdd one via Cameras > Add Camera...";
    struct Case {
        bool anyCamera, viewHasCells, layoutShown, placeholdersShown;
        const std::string& want;
    };
    const std::string none;
    // Traced: a shown layout with no cells and no placeholders says emptyLayout whether or not
    // cameras exist; shown placeholders or cells give no text; with no layout shown, cameras give
    // noViews and none give noCameras.
    const Case cases[] = {
        {true, false, true, false, emptyLayout},  // a new layout, edit mode off
        {false, false, true, false, emptyLayout},
        {true, false, true, true, none},          // editing or dragging: the placeholders show the cells
        {true, true, true, false, none},          // a layout with a camera
        {true, false, false, false, noViews},
        {false, false, false, false, noCameras},
        {true, true, false, false, none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(emptyGridText(c.anyCamera, c.viewHasCells, c.layoutShown, c.placeholdersShown), c.want)
            << c.anyCamera << c.viewHasCells << c.layoutShown << c.placeholdersShown;
}

// The empty-grid text's box holds every measured line with room to spare, in the middle of the area.
TEST(LayoutView, TheEmptyGridTextFitsItsBox) {
    struct Case {
        int areaW, areaH, textW, textH;
        PixelRect want;
    };
    // The box is the text plus 2 on each side, centred: (1020 − 474) / 2 = 273 and (685 − 46) / 2
    // = 319.5, rounded down to 319; a box wider than the area starts at 0, and a negative size
    // counts as 0, giving 4 x 4 at 48,48.
    static_assert(EMPTY_TEXT_MARGIN == 2, "the boxes below have 2 pixels of room on each side");
    const Case cases[] = {
        {1020, 685, 470, 42, {273, 319, 474, 46}},  // two lines in a wide grid
        {1021, 686, 471, 43, {273, 319, 475, 47}},  // odd sizes round down
        {300, 30, 470, 42, {0, 0, 474, 46}},        // wider than the area: from its corner
        {0, 0, 0, 0, {0, 0, 4, 4}},
        {100, 100, -5, -5, {48, 48, 4, 4}},         // a failed measure is no size
    };
    for (const Case& c : cases) {
        const PixelRect box = emptyTextBox(c.areaW, c.areaH, c.textW, c.textH);
        EXPECT_EQ(box, c.want) << c.areaW << "x" << c.areaH << " text " << c.textW << "x" << c.textH;
        // Checks hold for every case: the box exceeds the text by at least 2 each way and never
        // starts above or left of the area.
        EXPECT_GE(box.width, static_cast<float>(c.textW) + 2);
        EXPECT_GE(box.height, static_cast<float>(c.textH) + 2);
        EXPECT_GE(box.x, 0);
        EXPECT_GE(box.y, 0);
    }
}
