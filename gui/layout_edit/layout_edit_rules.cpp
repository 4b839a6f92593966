/*
 * Reads and edits a layout record in place. Regions are rectangles of grid cells listed in the
 * record, and a cell belongs to the first region that contains it. Selections are sets of cells
 * that the growth functions widen to whole regions. Merge, split, clear, stream and camera
 * assignment all find their regions through regionIndexAt, so a cell covered twice always resolves
 * to the earlier region.
 */
#include "gui/layout_edit/layout_edit_rules.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/fixed_text.h"
#include "gui/tab_keys.h"

namespace {
// The clamp keeps a count outside 0..MAX_LAYOUT_CELLS from indexing past the cell array; a
// negative count gives no regions.
int regionCount(const LayoutRecord& layout) { return std::clamp(layout.cell_count, 0, MAX_LAYOUT_CELLS); }

// The ranges are half-open: a region at x 2 with w 3 covers columns 2, 3 and 4.
bool contains(const LayoutCell& c, int x, int y) { return x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h; }

// Position and size stay; stream -1 is the automatic choice.
void emptyRegion(LayoutCell& c) {
    c.camera[0] = '\0';
    c.camera_index = -1;
    c.stream = -1;
}

LayoutCell* regionAt(LayoutRecord& layout, int x, int y) {
    const int i = regionIndexAt(layout, x, y);
    return i < 0 ? nullptr : &layout.cells[i];
}

struct Bounds {
    int minX, minY, maxX, maxY;
};
// The selection must not be empty, because begin() is read first; both callers check this through
// canMerge.
Bounds boundsOf(const CellSelection& selection) {
    Bounds b{selection.begin()->first, selection.begin()->second, selection.begin()->first,
             selection.begin()->second};
    for (const GridCell& c : selection) {
        b.minX = std::min(b.minX, c.first);
        b.maxX = std::max(b.maxX, c.first);
        b.minY = std::min(b.minY, c.second);
        b.maxY = std::max(b.maxY, c.second);
    }
    return b;
}
}  // namespace

int regionIndexAt(const LayoutRecord& layout, int x, int y) {
    for (int i = 0; i < regionCount(layout); ++i)
        if (contains(layout.cells[i], x, y)) return i;
    return -1;
}

GridRegion regionOf(const LayoutCell& cell) { return {cell.x, cell.y, cell.w, cell.h}; }

void selectRegion(CellSelection& selection, GridRegion r) {
    for (int x = r.x; x < r.x + r.w; ++x)
        for (int y = r.y; y < r.y + r.h; ++y) selection.insert({x, y});
}

void toggleRegion(CellSelection& selection, GridRegion r, const LayoutRecord& layout) {
    bool all = true;
    // The loops stop at the first unselected cell, since one such cell is enough to choose adding.
    for (int x = r.x; x < r.x + r.w && all; ++x)
        for (int y = r.y; y < r.y + r.h && all; ++y) all = selection.count({x, y}) != 0;
    if (all) {
        for (int x = r.x; x < r.x + r.w; ++x)
            for (int y = r.y; y < r.y + r.h; ++y) selection.erase({x, y});
    } else {
        selectRegion(selection, r);
    }
    // After a removal, growth starts only from the cells that are left, so a region that lost all
    // its cells stays unselected.
    expandToRegions(selection, layout);
}

void expandToRegions(CellSelection& selection, const LayoutRecord& layout) {
    for (int i = 0; i < regionCount(layout); ++i) {
        const LayoutCell& c = layout.cells[i];
        // This is one pass in record order: a region reached only through the growth of a later
        // region is not checked again.
        const bool touched = std::any_of(selection.begin(), selection.end(),
                                         [&c](const GridCell& g) { return contains(c, g.first, g.second); });
        if (touched) selectRegion(selection, regionOf(c));
    }
}

CellSelection spannedCells(GridCell a, GridCell b) {
    CellSelection out;
    // Example: (3, 1) and (1, 2) give columns 1 to 3 and rows 1 to 2, six cells.
    selectRegion(out, {std::min(a.first, b.first), std::min(a.second, b.second), std::abs(a.first - b.first) + 1,
                       std::abs(a.second - b.second) + 1});
    return out;
}

bool canMerge(const CellSelection& selection) {
    if (selection.size() < 2) return false;
    const Bounds b = boundsOf(selection);
    // A set holds no duplicates and every cell lies in its bounding box, so equal counts mean
    // every cell of the box is present. Example: (0,0), (1,0) and (0,1) have a 2 x 2 box of area 4
    // but only 3 cells, so they cannot merge. long long keeps the product from overflowing.
    const long long area = static_cast<long long>(b.maxX - b.minX + 1) * (b.maxY - b.minY + 1);
    return area == static_cast<long long>(selection.size());
}

MergeOutcome mergeSelection(LayoutRecord& layout, const CellSelection& selection) {
    if (!canMerge(selection)) return MergeOutcome::Nothing;
    const Bounds b = boundsOf(selection);
    const GridRegion merged{b.minX, b.minY, b.maxX - b.minX + 1, b.maxY - b.minY + 1};

    // There is one flag per region index, so each region counts once however many of its cells are
    // selected. Uncovered cells touch nothing and simply fall inside the merged rectangle.
    std::vector<bool> touched(static_cast<size_t>(MAX_LAYOUT_CELLS), false);
    int touchedCount = 0;
    for (const GridCell& g : selection) {
        const int i = regionIndexAt(layout, g.first, g.second);
        if (i >= 0 && !touched[static_cast<size_t>(i)]) {
            touched[static_cast<size_t>(i)] = true;
            ++touchedCount;
        }
    }
    // A single region already shaped like the merged rectangle would only be replaced by itself,
    // so Nothing is returned.
    if (touchedCount == 1) {
        for (int i = 0; i < regionCount(layout); ++i)
            if (touched[static_cast<size_t>(i)] && regionOf(layout.cells[i]) == merged) return MergeOutcome::Nothing;
    }

    int cameraRegion = -1;
    for (int i = 0; i < regionCount(layout); ++i) {
        if (!touched[static_cast<size_t>(i)] || layout.cells[i].camera_index < 0) continue;
        // This is checked before any write, so a refused merge leaves the record unchanged.
        if (cameraRegion >= 0) return MergeOutcome::TwoCameras;
        cameraRegion = i;
    }

    LayoutCell result{};
    result.x = merged.x;
    result.y = merged.y;
    result.w = merged.w;
    result.h = merged.h;
    emptyRegion(result);
    if (cameraRegion >= 0) {
        const LayoutCell& from = layout.cells[cameraRegion];
        copyToFixed(result.camera, fixedText(from.camera));
        result.camera_index = from.camera_index;
        result.stream = from.stream;
    }

    // Untouched regions keep their order and move down; every touched region is dropped whole, and
    // the merged region goes last.
    int kept = 0;
    for (int i = 0; i < regionCount(layout); ++i)
        if (!touched[static_cast<size_t>(i)]) layout.cells[kept++] = layout.cells[i];
    for (int i = kept; i < MAX_LAYOUT_CELLS; ++i) layout.cells[i] = LayoutCell{};
    if (kept < MAX_LAYOUT_CELLS) layout.cells[kept++] = result;
    layout.cell_count = kept;
    return MergeOutcome::Merged;
}

bool clearRegionAt(LayoutRecord& layout, int x, int y) {
    LayoutCell* c = regionAt(layout, x, y);
    if (!c) return false;
    emptyRegion(*c);
    return true;
}

// The other cells of the old region become uncovered; no new regions are made for them.
bool splitRegionAt(LayoutRecord& layout, int x, int y) {
    LayoutCell* c = regionAt(layout, x, y);
    if (!c) return false;
    c->w = 1;
    c->h = 1;
    return true;
}

bool setRegionStreamAt(LayoutRecord& layout, int x, int y, int stream) {
    LayoutCell* c = regionAt(layout, x, y);
    if (!c) return false;
    c->stream = stream;
    return true;
}

AssignOutcome assignCamera(LayoutRecord& layout, int camera, std::string_view cameraId, int column, int row) {
    // The id must be shorter than the buffer, to leave room for the terminating zero.
    if (cameraId.size() >= sizeof(LayoutCell::camera)) return AssignOutcome::IdTooLong;
    if (column < 0 || row < 0 || column >= layout.cols || row >= layout.rows) return AssignOutcome::Unchanged;
    int old = -1;
    for (int i = 0; i < regionCount(layout) && old < 0; ++i)
        if (layout.cells[i].camera_index == camera) old = i;
    int target = regionIndexAt(layout, column, row);
    if (target < 0) {
        if (regionCount(layout) >= MAX_LAYOUT_CELLS) return AssignOutcome::Full;
        target = regionCount(layout);
        LayoutCell& c = layout.cells[target];
        c = LayoutCell{};
        c.x = column;
        c.y = row;
        c.w = 1;
        c.h = 1;
        emptyRegion(c);
        layout.cell_count = target + 1;
    }
    // This happens only when the camera already sits in the region at that cell.
    if (target == old) return AssignOutcome::Unchanged;
    LayoutCell& t = layout.cells[target];
    // Both cameras stay placed: their ids and indices trade places, while each region keeps its
    // own stream.
    if (old >= 0 && t.camera_index >= 0) {
        LayoutCell& o = layout.cells[old];
        std::swap(o.camera, t.camera);
        std::swap(o.camera_index, t.camera_index);
        return AssignOutcome::Swapped;
    }
    // Emptying the old region also resets its stream. When there is no old region, any camera the
    // target held is overwritten.
    if (old >= 0) emptyRegion(layout.cells[old]);
    copyToFixed(t.camera, cameraId);
    t.camera_index = camera;
    return AssignOutcome::Moved;
}

const char* assignOutcomeName(AssignOutcome outcome) {
    switch (outcome) {
        case AssignOutcome::Unchanged: return "unchanged";
        case AssignOutcome::Moved: return "moved";
        case AssignOutcome::Swapped: return "swapped";
        case AssignOutcome::Full: return "full";
        case AssignOutcome::IdTooLong: return "id too long";
    }
    return "?";
}

GridCell gridCellAt(const GridGeometry& g, GridSize grid, double px, double py) {
    // A cell size of zero or less gives no cell, and the check comes before any division.
    if (g.cellW <= 0 || g.cellH <= 0) return NO_GRID_CELL;
    const double gx = (px - g.originX) / g.pitchX();
    const double gy = (py - g.originY) / g.pitchY();
    const double column = std::floor(gx), row = std::floor(gy);
    if (column < 0 || row < 0 || column >= grid.columns || row >= grid.rows) return NO_GRID_CELL;
    // A fraction past the cell's start that is larger than cellW / pitchX lies in the gap.
    // Example: with cellW 100 and pitchX() 104, an offset of 210 gives 2.019, which is cell 2; an
    // offset of 413 gives 3.971, past 0.962, which is a gap.
    if (gx - column > g.cellW / g.pitchX() || gy - row > g.cellH / g.pitchY()) return NO_GRID_CELL;
    return {static_cast<int>(column), static_cast<int>(row)};
}

bool isUsableLayoutId(const std::string& id) {
    if (!isValidLayoutKey(id)) return false;
    if (id == ALL_TAB_KEY || id == "none") return false;
    return !isCameraTabKey(id);
}
