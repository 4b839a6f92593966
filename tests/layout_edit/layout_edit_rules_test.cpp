/*
 * Unit tests for the layout-editing rules, run on plain LayoutRecord values with no window. The
 * layout helper builds a record from Region tuples and gives each region holding camera n the id
 * "cam-n". The regions helper reads the record back in file order and checks that every id still
 * matches its index. Most tests are case tables: each case runs one rule, then compares both the
 * outcome and the regions left behind, so changes to order, stream or id show up as well.
 */
#include "gui/layout_edit/layout_edit_rules.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {
// One region as a case writes it: top-left cell, size in cells, camera index and stream, with -1
// where the region has none.
struct Region {
    int x, y, w, h, camera, stream;
};

// Starts from a zeroed record with id "l1" and appends the regions in the given order; a camera of
// -1 leaves the region's id empty.
LayoutRecord layout(int rows, int cols, std::initializer_list<Region> regions) {
    LayoutRecord l{};
    std::strcpy(l.id, "l1");
    l.rows = rows;
    l.cols = cols;
    for (const Region& r : regions) {
        LayoutCell& c = l.cells[l.cell_count++];
        // Fields in declaration order: position, size, an empty camera id, then camera index and
        // stream; the id is written just below when there is a camera.
        c = LayoutCell{r.x, r.y, r.w, r.h, {}, r.camera, r.stream};
        if (r.camera >= 0) std::snprintf(c.camera, sizeof c.camera, "cam-%d", r.camera);
    }
    return l;
}

std::vector<Region> regions(const LayoutRecord& l) {
    std::vector<Region> out;
    for (int i = 0; i < l.cell_count; ++i) {
        const LayoutCell& c = l.cells[i];
        out.push_back({c.x, c.y, c.w, c.h, c.camera_index, c.stream});
        const std::string id = c.camera;
        // A rule that moves or clears a camera index without doing the same to its id string fails
        // here, not only in the tuple comparison.
        EXPECT_EQ(id, c.camera_index < 0 ? "" : "cam-" + std::to_string(c.camera_index)) << "region " << i;
    }
    return out;
}

bool operator==(const Region& a, const Region& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h && a.camera == b.camera && a.stream == b.stream;
}
std::ostream& operator<<(std::ostream& o, const Region& r) {
    return o << "{" << r.x << "," << r.y << " " << r.w << "x" << r.h << " cam " << r.camera << " stream " << r.stream
             << "}";
}
}  // namespace

TEST(LayoutEditRules, SelectionGrowsToWholeRegionsAndTheMergeConditionNeedsAFullRectangle) {
    // 3 x 3 with a 2 x 1 region at (1, 0).
    const LayoutRecord l = layout(3, 3, {{1, 0, 2, 1, 4, -1}});
    struct Case {
        const char* what;
        CellSelection selection;
        CellSelection grown;
        bool mergeable;
    } cases[] = {
        {"one cell", {{0, 0}}, {{0, 0}}, false},
        {"diagonal pair", {{0, 0}, {1, 1}}, {{0, 0}, {1, 1}}, false},
        {"full 2 x 2", {{0, 1}, {1, 1}, {0, 2}, {1, 2}}, {{0, 1}, {1, 1}, {0, 2}, {1, 2}}, true},
        {"dragged across half the wide region", {{0, 0}, {1, 0}, {0, 1}, {1, 1}},
         {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}}, false},
        {"the wide region's left half", {{1, 0}}, {{1, 0}, {2, 0}}, true},
    };
    // Example: dragging over (0,0) to (1,1) touches the left half of the wide region at (1,0), so
    // (2,0) joins; five cells cannot fill a rectangle, so no merge. (1,0) alone grows to the 2 x 1
    // region, a full rectangle.
    for (Case& c : cases) {
        CellSelection s = c.selection;
        expandToRegions(s, l);
        EXPECT_EQ(s, c.grown) << c.what;
        EXPECT_EQ(canMerge(s), c.mergeable) << c.what;
    }
}

TEST(LayoutEditRules, CtrlTogglesWholeRegionsAndTheDragRectangleGoesEitherWay) {
    const LayoutRecord l = layout(2, 2, {{0, 0, 1, 2, 1, -1}});
    CellSelection s;
    toggleRegion(s, {0, 0, 1, 1}, l);  // a click on the top half selects the whole tall region
    EXPECT_EQ(s, (CellSelection{{0, 0}, {0, 1}}));
    // (1,1) lies in no region, so the toggle adds just that cell.
    toggleRegion(s, {1, 1, 1, 1}, l);
    EXPECT_EQ(s, (CellSelection{{0, 0}, {0, 1}, {1, 1}}));
    toggleRegion(s, {0, 0, 1, 2}, l);  // all selected: removed
    EXPECT_EQ(s, (CellSelection{{1, 1}}));
    // The rectangle between two corner cells is the same whichever corner comes first: (2,1) to
    // (1,0) spans columns 1 and 2 and rows 0 and 1.
    EXPECT_EQ(spannedCells({2, 1}, {1, 0}), (CellSelection{{1, 0}, {1, 1}, {2, 0}, {2, 1}}));
    EXPECT_EQ(spannedCells({1, 1}, {1, 1}), (CellSelection{{1, 1}}));
}

TEST(LayoutEditRules, MergeKeepsTheOneCameraAndItsStreamOrRefusesTwo) {
    struct Case {
        const char* what;
        LayoutRecord before;
        CellSelection selection;
        MergeOutcome outcome;
        std::vector<Region> after;
    } cases[] = {
        {"camera in (0,0) of an empty 2 x 2", layout(2, 2, {{0, 0, 1, 1, 3, 1}}), spannedCells({0, 0}, {1, 1}),
         MergeOutcome::Merged, {{0, 0, 2, 2, 3, 1}}},
        {"two cameras", layout(2, 2, {{0, 0, 1, 1, 3, -1}, {1, 0, 1, 1, 5, -1}}), spannedCells({0, 0}, {1, 0}),
         MergeOutcome::TwoCameras, {{0, 0, 1, 1, 3, -1}, {1, 0, 1, 1, 5, -1}}},
        {"one camera and an empty region; the others keep their order",
         layout(2, 3, {{0, 0, 1, 1, -1, -1}, {2, 1, 1, 1, 7, -1}, {1, 0, 1, 1, 5, 0}}), spannedCells({0, 0}, {1, 1}),
         MergeOutcome::Merged, {{2, 1, 1, 1, 7, -1}, {0, 0, 2, 2, 5, 0}}},
        {"already that region", layout(2, 2, {{0, 0, 2, 1, 2, -1}}), spannedCells({0, 0}, {1, 0}),
         MergeOutcome::Nothing, {{0, 0, 2, 1, 2, -1}}},
        {"not a rectangle", layout(2, 2, {}), CellSelection{{0, 0}, {1, 1}}, MergeOutcome::Nothing, {}},
        {"empty cells only", layout(2, 2, {}), spannedCells({0, 1}, {1, 1}), MergeOutcome::Merged,
         {{0, 1, 2, 1, -1, -1}}},
    };
    // A refused or empty merge must leave the record untouched. In the third case, the regions
    // outside the span keep their places, and the merged 2 x 2 region is appended after them with
    // camera 5 and stream 0.
    for (Case& c : cases) {
        EXPECT_EQ(mergeSelection(c.before, c.selection), c.outcome) << c.what;
        EXPECT_EQ(regions(c.before), c.after) << c.what;
    }
}

TEST(LayoutEditRules, SplitClearAndStreamActOnTheFirstRegionAtThePoint) {
    LayoutRecord l = layout(2, 3, {{0, 0, 3, 2, 9, 1}});
    // Splitting anywhere inside the region shrinks it to its 1 x 1 origin cell and keeps the
    // camera and stream; the other cells are left uncovered.
    EXPECT_TRUE(splitRegionAt(l, 2, 1));
    EXPECT_EQ(regions(l), (std::vector<Region>{{0, 0, 1, 1, 9, 1}}));
    EXPECT_FALSE(splitRegionAt(l, 2, 1)) << "the other cells are uncovered now";
    EXPECT_TRUE(setRegionStreamAt(l, 0, 0, -1));
    EXPECT_TRUE(setRegionStreamAt(l, 0, 0, 0));
    EXPECT_EQ(regions(l), (std::vector<Region>{{0, 0, 1, 1, 9, 0}}));
    // Clearing keeps the region but sets camera and stream to -1; an uncovered cell has no region
    // to clear, so the call returns false.
    EXPECT_TRUE(clearRegionAt(l, 0, 0));
    EXPECT_EQ(regions(l), (std::vector<Region>{{0, 0, 1, 1, -1, -1}}));
    EXPECT_FALSE(clearRegionAt(l, 1, 1));
}

TEST(LayoutEditRules, ACameraDroppedOnARegionMovesSwapsOrAddsARegion) {
    struct Case {
        const char* what;
        LayoutRecord before;
        int camera, column, row;
        AssignOutcome outcome;
        std::vector<Region> after;
    } cases[] = {
        {"onto an empty region: its old region loses camera and stream",
         layout(2, 2, {{0, 0, 1, 1, 1, 1}, {1, 0, 1, 1, -1, 0}}), 1, 1, 0, AssignOutcome::Moved,
         {{0, 0, 1, 1, -1, -1}, {1, 0, 1, 1, 1, 0}}},
        {"onto another camera: swapped, streams stay with the regions",
         layout(2, 2, {{0, 0, 1, 1, 1, 1}, {1, 0, 1, 1, 2, 0}}), 1, 1, 0, AssignOutcome::Swapped,
         {{0, 0, 1, 1, 2, 1}, {1, 0, 1, 1, 1, 0}}},
        {"from the tree onto an uncovered cell: a new 1 x 1 region", layout(2, 2, {{0, 0, 1, 1, 1, -1}}), 4, 1, 1,
         AssignOutcome::Moved, {{0, 0, 1, 1, 1, -1}, {1, 1, 1, 1, 4, -1}}},
        {"onto its own region", layout(2, 2, {{0, 0, 2, 2, 1, -1}}), 1, 1, 1, AssignOutcome::Unchanged,
         {{0, 0, 2, 2, 1, -1}}},
        {"outside the grid", layout(2, 2, {}), 1, 2, 0, AssignOutcome::Unchanged, {}},
    };
    for (Case& c : cases) {
        const std::string id = "cam-" + std::to_string(c.camera);
        // The id is built the same way as in the layout helper, so the check in regions holds
        // after a move or swap.
        EXPECT_EQ(assignCamera(c.before, c.camera, id, c.column, c.row), c.outcome) << c.what;
        EXPECT_EQ(regions(c.before), c.after) << c.what;
    }
}

TEST(LayoutEditRules, AFullLayoutAndAnIdThatWouldBeCutAreRefused) {
    LayoutRecord full = layout(12, 12, {});
    for (int i = 0; i < MAX_LAYOUT_CELLS; ++i) full.cells[full.cell_count++] = LayoutCell{i % 12, i / 12, 1, 1, {}, -1, -1};
    // With cell_count at MAX_LAYOUT_CELLS, the drop is refused as Full and no region is added.
    EXPECT_EQ(assignCamera(full, 1, "cam-1", 11, 11), AssignOutcome::Full);
    EXPECT_EQ(full.cell_count, MAX_LAYOUT_CELLS);

    LayoutRecord l = layout(1, 1, {});
    // This is the id's length limit: 40 characters are refused with nothing added, while 39 are
    // accepted and stored whole.
    EXPECT_EQ(assignCamera(l, 1, std::string(40, 'a'), 0, 0), AssignOutcome::IdTooLong);
    EXPECT_EQ(l.cell_count, 0);
    EXPECT_EQ(assignCamera(l, 1, std::string(39, 'a'), 0, 0), AssignOutcome::Moved);
    EXPECT_EQ(std::string(l.cells[0].camera), std::string(39, 'a'));
}

TEST(LayoutEditRules, GridCellUnderAPointSkipsGapsAndTheOutside) {
    GridGeometry g;
    g.originX = 10;
    g.originY = 20;
    g.cellW = 99;
    // Traced: (108, 68) is 98, 48 past the origin, inside (0, 0); x 109.5 falls in the one-pixel
    // gap before column 1; x 210 is past column 1; (5, 30) lies left of the origin; y 130 is 110
    // down, which would be row 2 of a two-row grid.
    g.cellH = 49;  // pitch 100 x 50
    const GridSize grid{2, 2};
    struct Case {
        double x, y;
        GridCell cell;
    } cases[] = {
        {10, 20, {0, 0}}, {108, 68, {0, 0}}, {109.5, 30, NO_GRID_CELL}, {110, 70, {1, 1}},
        {209, 119, {1, 1}}, {210, 30, NO_GRID_CELL}, {5, 30, NO_GRID_CELL}, {50, 130, NO_GRID_CELL},
    };
    for (const Case& c : cases) EXPECT_EQ(gridCellAt(g, grid, c.x, c.y), c.cell) << c.x << "," << c.y;
    // A default GridGeometry matches no cell, even at its own origin.
    EXPECT_EQ(gridCellAt(GridGeometry{}, grid, 0, 0), NO_GRID_CELL) << "no grid placed yet";
}

TEST(LayoutEditRules, LayoutIdsThatWouldBreakTheTabListAreNotUsable) {
    struct Case {
        std::string id;
        bool usable;
    } cases[] = {
        {"0f8fad5b-d9cb-469f-a165-70867728950e", true}, {"", false}, {"all", false}, {"none", false},
        {"cam:1", false}, {"a,b", false}, {std::string(40, 'a'), false}, {std::string(39, 'a'), true},
    };
    // Refused ids are the empty id, "all", "none", ids holding ':' or ',', and ids of 40
    // characters; 39 characters pass, the same limit as camera ids.
    for (const Case& c : cases) EXPECT_EQ(isUsableLayoutId(c.id), c.usable) << "'" << c.id << "'";
}
