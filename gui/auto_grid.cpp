/*
 * Pure grid arithmetic, with 1-pixel gaps between cells throughout. chooseAutoGrid picks a column
 * count, gridGeometry turns a grid into a cell size and a centred origin, and placeRegion maps
 * cell regions to whole pixels. pageOf, pageSize and pageCount split a camera list into pages
 * sized by the column count.
 */
#include "gui/auto_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "boundary/limits.h"

namespace {
int ceilDiv(int a, int b) { return b <= 0 ? 0 : (a + b - 1) / b; }
}  // namespace

double shapeAspect(int cellAspect, double meanCameraAspect) {
    if (cellAspect == CELL_ASPECT_16_9) return 16.0 / 9.0;
    if (cellAspect == CELL_ASPECT_4_3) return 4.0 / 3.0;
    return meanCameraAspect;
}

double meanAspect(const std::vector<float>& aspects) {
    double sum = 0;
    int known = 0;
    for (float a : aspects) {
        if (a > 0) {
            sum += a;
            ++known;
        }
    }
    return known > 0 ? sum / known : 16.0 / 9.0;
}

GridSize chooseAutoGrid(int n, int layoutColumns, double aspect, int width, int height, bool captions) {
    GridSize g;
    if (n <= 0) return g;
    // A fixed column count skips the search, and fewer cameras than columns narrow the grid: 3
    // cameras in 4 columns give 3x1.
    if (layoutColumns >= 1 && layoutColumns <= 4) {
        g.columns = std::min(layoutColumns, n);
        g.rows = ceilDiv(n, g.columns);
        return g;
    }
    const double c = captions ? CAPTION_ALLOWANCE : 0.0;
    const double a = aspect > 0 ? aspect : 16.0 / 9.0;
    double best = -1;
    int bestColumns = 1;
    for (int k = 1; k <= std::min(n, AUTO_GRID_MAX_COLUMNS); ++k) {
        const int r = ceilDiv(n, k);
        // Width and height lose one pixel per gap between cells, and captions take
        // CAPTION_ALLOWANCE off each cell's height.
        const double cw = (width - (k - 1)) / static_cast<double>(k);
        const double ch = (height - (r - 1)) / static_cast<double>(r) - c;
        if (cw <= 0 || ch <= 0) continue;
        // Area of the largest picture of aspect a that fits the cell: its height min(ch, cw/a)
        // times its width min(a*ch, cw).
        const double score = std::min(ch, cw / a) * std::min(a * ch, cw);
        // More columns win only by over half a square pixel, so near-ties keep fewer columns.
        if (score > best + 0.5) {
            best = score;
            bestColumns = k;
        }
    }
    g.columns = std::min(bestColumns, n);
    g.rows = ceilDiv(n, g.columns);
    return g;
}

GridGeometry gridGeometry(GridSize grid, int width, int height, int cellAspect, bool applyShape, bool captions) {
    GridGeometry g;
    const int cols = std::max(1, grid.columns);
    const int rows = std::max(1, grid.rows);
    g.cellW = (width - (cols - 1)) / static_cast<double>(cols);
    g.cellH = (height - (rows - 1)) / static_cast<double>(rows);
    if (applyShape && (cellAspect == CELL_ASPECT_16_9 || cellAspect == CELL_ASPECT_4_3)) {
        const double a = shapeAspect(cellAspect, 16.0 / 9.0);
        const double c = captions ? CAPTION_ALLOWANCE : 0.0;
        // A cell too short for the shape loses width; one too tall loses height. The caption strip
        // is counted in both cases.
        if (g.cellH < g.cellW / a + c)
            g.cellW = a * (g.cellH - c);
        else
            g.cellH = g.cellW / a + c;
    }
    g.originX = std::max(0.0, (width - (g.cellW * cols + cols - 1)) / 2);
    g.originY = std::max(0.0, (height - (g.cellH * rows + rows - 1)) / 2);
    return g;
}

PixelRect placeRegion(const GridGeometry& g, GridRegion r) {
    const long x = std::lround(r.x * g.pitchX() + g.originX);
    const long y = std::lround(r.y * g.pitchY() + g.originY);
    // A region of w cells also covers its w-1 gaps, so w=2 with 100-pixel cells gives 201 pixels.
    const long w = std::max(1L, std::lround(r.w * g.cellW + (r.w - 1)));
    const long h = std::max(1L, std::lround(r.h * g.cellH + (r.h - 1)));
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)};
}

// Squared in 64 bits and capped at the camera limit: a page never holds more
// cameras than there can be, whatever the column count.
int pageSize(int layoutColumns) {
    // Automatic layouts (column count 0 or less) page by 16 cameras.
    if (layoutColumns <= 0) return 16;
    const int64_t squares = int64_t{layoutColumns} * layoutColumns;
    return static_cast<int>(std::min<int64_t>(squares, MAX_CAMERAS));
}

int pageCount(int cameras, int layoutColumns) { return std::max(1, ceilDiv(cameras, pageSize(layoutColumns))); }

std::vector<int> pageOf(const std::vector<int>& candidates, int layoutColumns, int& pageIndex) {
    const int s = pageSize(layoutColumns);
    const int n = static_cast<int>(candidates.size());
    const int pages = pageCount(n, layoutColumns);
    // Example: 20 candidates at 4 columns give pages of 16. pageIndex 5 clamps to 1, which holds
    // the last 4 cameras.
    pageIndex = std::clamp(pageIndex, 0, pages - 1);
    const int from = pageIndex * s;
    const int to = std::min(from + s, n);
    std::vector<int> out;
    for (int i = from; i < to; ++i) out.push_back(candidates[static_cast<size_t>(i)]);
    return out;
}
