/*
 * Tests the grid layout helpers. chooseAutoGrid picks columns and rows for a camera count and an
 * area. gridGeometry turns a grid size into cell sizes and an origin, and placeRegion maps a cell
 * region to a pixel rectangle. pageSize, pageCount and pageOf split a camera list into clamped
 * pages. The expected figures show a one-pixel gap between neighbouring cells, and a region that
 * spans several cells covers those gaps.
 */
#include "gui/auto_grid.h"

#include <climits>

#include <gtest/gtest.h>

TEST(AutoGrid, FiveCamerasInAWideAreaTakeTwoColumns) {
    // The arguments are the camera count, the column option (0 lets the function choose), the
    // aspect, the area's width and height, and whether captions are shown.
    const GridSize g = chooseAutoGrid(5, 0, 16.0 / 9.0, 1000, 600, false);
    EXPECT_EQ(g.columns, 2);
    EXPECT_EQ(g.rows, 3);
    const GridGeometry geo = gridGeometry(g, 1000, 600, 0, true, false);
    // With one-pixel gaps the cell width is (1000 - 1) / 2 = 499.5 and the cell height is (600 -
    // 2) / 3 = 199.333.
    EXPECT_DOUBLE_EQ(geo.cellW, 499.5);
    EXPECT_NEAR(geo.cellH, 199.333, 0.001);
    const PixelRect first = placeRegion(geo, {0, 0, 1, 1});
    const PixelRect second = placeRegion(geo, {1, 0, 1, 1});
    // The fractional cell edges come out whole: the first cell is 500 wide, and the second starts
    // at 499.5 + 1 = 500.5, which the test expects as 501.
    EXPECT_EQ(first.x, 0);
    EXPECT_EQ(first.width, 500);
    EXPECT_EQ(second.x, 501);
}

TEST(AutoGrid, ColumnChoiceTable) {
    struct Case {
        int n, columnsOption, width, height;
        bool captions;
        int columns, rows;
    } cases[] = {
        {1, 0, 1280, 720, false, 1, 1},
        {4, 0, 1280, 720, false, 2, 2},
        {9, 0, 1280, 720, true, 3, 3},
        {9, 0, 30, 30, true, 1, 9},   // no candidate fits the captions: one column
        {5, 3, 1000, 600, false, 3, 2},
        {2, 4, 1000, 600, false, 2, 1},  // never more columns than cameras
        {20, 0, 1920, 1080, false, 5, 4},
    };
    for (const Case& c : cases) {
        // Every row uses a 16:9 aspect, so only the count, the column option, the area and the
        // captions change the outcome.
        const GridSize g = chooseAutoGrid(c.n, c.columnsOption, 16.0 / 9.0, c.width, c.height, c.captions);
        EXPECT_EQ(g.columns, c.columns) << c.n << " cameras in " << c.width << "x" << c.height;
        EXPECT_EQ(g.rows, c.rows) << c.n << " cameras in " << c.width << "x" << c.height;
    }
}

TEST(AutoGrid, KnownAspectsSteerTheChoiceAndUnknownCountsAsWide) {
    // A zero aspect counts as unknown. With all entries unknown the mean is 16:9; otherwise
    // unknown entries are left out, so two 4:3 entries and one unknown give 4:3.
    EXPECT_DOUBLE_EQ(meanAspect({0.f, 0.f}), 16.0 / 9.0);
    EXPECT_NEAR(meanAspect({4.f / 3.f, 0.f, 4.f / 3.f}), 4.0 / 3.0, 1e-6);
    // A first argument of 1 gives 16:9 and 2 gives 4:3, whatever the second; 0 returns the given
    // value, here 1.25.
    EXPECT_DOUBLE_EQ(shapeAspect(1, 1.0), 16.0 / 9.0);
    EXPECT_DOUBLE_EQ(shapeAspect(2, 1.0), 4.0 / 3.0);
    EXPECT_DOUBLE_EQ(shapeAspect(0, 1.25), 1.25);
}

TEST(AutoGrid, CellShapeLetterboxesAnExplicitSingleCell) {
    // A camera tab with 16:9 cells and captions in a 1000 x 1000 area: width kept.
    const GridGeometry g = gridGeometry({1, 1}, 1000, 1000, 1, true, true);
    EXPECT_DOUBLE_EQ(g.cellW, 1000);
    // The height is the 16:9 picture height of 562.5 plus 20 for the caption. That is less than
    // the 1000 available, which leaves originY above 0.
    EXPECT_DOUBLE_EQ(g.cellH, 1000 / (16.0 / 9.0) + 20);
    EXPECT_GT(g.originY, 0);
    // The All Cameras view of one camera fills the area whatever the shape.
    const GridGeometry fill = gridGeometry({1, 1}, 1000, 1000, 1, false, true);
    EXPECT_DOUBLE_EQ(fill.cellH, 1000);
}

TEST(AutoGrid, RegionsCoverTheGapsTheySpan) {
    // With a one-pixel gap, (801 - 1) / 2 = 400 and (601 - 1) / 2 = 300. A region over both
    // columns is therefore 400 + 1 + 400 = 801 wide, and the second row starts at 301.
    const GridGeometry g = gridGeometry({2, 2}, 801, 601, 0, true, false);  // 400 x 300 cells
    EXPECT_EQ(placeRegion(g, {0, 0, 2, 1}), (PixelRect{0, 0, 801, 300}));
    EXPECT_EQ(placeRegion(g, {1, 1, 1, 1}), (PixelRect{401, 301, 400, 300}));
}

TEST(AutoGrid, PagesClampTheirIndex) {
    std::vector<int> cameras;
    for (int i = 0; i < 20; ++i) cameras.push_back(i);
    int page = 5;
    // Three columns give 9 cameras a page, so 20 cameras make pages 0 to 2. The requested page 5
    // is clamped to 2, which holds cameras 18 and 19.
    EXPECT_EQ(pageOf(cameras, 3, page), (std::vector<int>{18, 19}));
    EXPECT_EQ(page, 2);
    page = 1;
    // Column option 0 gives 16 cameras a page, so page 1 begins at camera 16.
    EXPECT_EQ(pageOf(cameras, 0, page).front(), 16);
    EXPECT_EQ(pageCount(16, 0), 1);
    // Zero cameras still count as one page, and on an empty list a negative page is clamped to 0.
    EXPECT_EQ(pageCount(0, 2), 1);
    page = -4;
    EXPECT_EQ(pageOf({}, 2, page), std::vector<int>{});
    EXPECT_EQ(page, 0);
}

// Column counts whose square does not fit an int: one page holds every camera.
TEST(AutoGrid, PageSizeOfAnyColumnCountStaysWithinTheCameraLimit) {
    const struct {
        int columns, size;
    } cases[] = {{-7, 16}, {0, 16}, {4, 16}, {11, 121}, {12, 128}, {46341, 128}, {65536, 128}, {INT_MAX, 128}};
    for (const auto& c : cases) {
        EXPECT_EQ(pageSize(c.columns), c.size) << c.columns;
        EXPECT_EQ(pageCount(128, c.columns), c.size >= 128 ? 1 : (128 + c.size - 1) / c.size) << c.columns;
        int page = 3;
        // Page 3 of 20 cameras: a page of 20 or more holds them all after clamping to page 0,
        // while a 16-camera page clamps to page 1 and holds the last 4.
        EXPECT_EQ(pageOf(std::vector<int>(20, 1), c.columns, page).size(), c.size >= 20 ? 20u : 20u - 16u)
            << c.columns;
    }
}
