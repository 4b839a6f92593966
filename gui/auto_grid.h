#pragma once
// The grid arithmetic of the video wall: how many columns an automatic view
// gets, how big its cells are and where a region of grid cells lands in pixels.
// Pure functions, no window involved.

#include <vector>

#include "boundary/coded_values.h"
#include "gui/pixel_rect.h"

constexpr int AUTO_GRID_MAX_COLUMNS = 8;
constexpr double CAPTION_ALLOWANCE = 20.0;

struct GridSize {
    int columns = 1;
    int rows = 1;
};

// Cell shape (CellAspect). Aspect used by the column search.
double shapeAspect(int cellAspect, double meanCameraAspect);

// Mean of the positive aspects; 16/9 when none is known.
double meanAspect(const std::vector<float>& aspects);

// Automatic grid of n cells in a W x H area. layoutColumns 1..4 fixes the
// column count; 0 searches 1..8 columns for the largest picture area.
GridSize chooseAutoGrid(int n, int layoutColumns, double aspect, int width, int height, bool captions);

struct GridGeometry {
    double originX = 0, originY = 0;
    double cellW = 0, cellH = 0;
    double pitchX() const { return cellW + 1; }
    double pitchY() const { return cellH + 1; }
};

// Cell size and centred origin. applyShape: the 16:9 / 4:3 shape applies
// (explicit grids, or automatic views of two or more cameras).
GridGeometry gridGeometry(GridSize grid, int width, int height, int cellAspect, bool applyShape, bool captions);

struct GridRegion {
    int x = 0, y = 0, w = 1, h = 1;
    bool operator==(const GridRegion&) const = default;
};

// Pixel rectangle of a region (whole pixels); a region spanning cells also
// covers the gaps.
PixelRect placeRegion(const GridGeometry& g, GridRegion r);

// The cameras of one All Cameras page. candidates: camera indices in order.
// pageIndex is clamped and written back.
std::vector<int> pageOf(const std::vector<int>& candidates, int layoutColumns, int& pageIndex);

int pageSize(int layoutColumns);
int pageCount(int cameras, int layoutColumns);
