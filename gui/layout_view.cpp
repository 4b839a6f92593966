/*
 * Derives what the view draws for a named layout from its record: which camera sits in which
 * region, which regions and bare grid cells get placeholders, and each camera's stream override.
 * Every loop walks the region array only up to cell_count clamped to 0..MAX_LAYOUT_CELLS, so a
 * stored count out of range never reads past the array. It also holds the lookups by layout id and
 * by camera, and the text and box of an empty grid.
 */
#include "gui/layout_view.h"

#include <algorithm>
#include <utility>

#include "foundation/fixed_text.h"

namespace {
// A stored count of -3 gives 0 regions; a count above MAX_LAYOUT_CELLS gives MAX_LAYOUT_CELLS.
int regionCount(const LayoutRecord& layout) { return std::clamp(layout.cell_count, 0, MAX_LAYOUT_CELLS); }
}  // namespace

std::vector<ViewItem> layoutViewItems(const LayoutRecord& layout, int cellCount) {
    std::vector<ViewItem> items;
    // A negative cellCount gives an empty vector; every index then fails the range check before
    // taken is read.
    std::vector<bool> taken(static_cast<size_t>(std::max(cellCount, 0)), false);
    for (int i = 0; i < regionCount(layout); ++i) {
        const LayoutCell& c = layout.cells[i];
        if (c.camera_index < 0 || c.camera_index >= cellCount) continue;
        // With cellCount 4 and regions naming cameras 2, 5, 2: 2 is taken, 5 is out of range, the
        // second 2 is a duplicate, so one item results.
        if (taken[static_cast<size_t>(c.camera_index)]) continue;
        taken[static_cast<size_t>(c.camera_index)] = true;
        items.push_back({c.camera_index, {c.x, c.y, c.w, c.h}});
    }
    return items;
}

std::vector<GridRegion> layoutPlaceholders(const LayoutRecord& layout) {
    // Zero or negative rows or cols give an empty grid with no bare cells.
    const int rows = std::clamp(layout.rows, 0, MAX_LAYOUT_CELLS);
    const int cols = std::clamp(layout.cols, 0, MAX_LAYOUT_CELLS);
    std::vector<bool> used(static_cast<size_t>(rows * cols), false);
    std::vector<GridRegion> out;
    for (int i = 0; i < regionCount(layout); ++i) {
        const LayoutCell& c = layout.cells[i];
        // Coverage is cut to the grid, so a region reaching past an edge or starting at a negative
        // x or y marks only cells inside it.
        for (int y = std::max(c.y, 0); y < std::min(rows, c.y + c.h); ++y)
            for (int x = std::max(c.x, 0); x < std::min(cols, c.x + c.w); ++x) used[static_cast<size_t>(y * cols + x)] = true;
        // A region without a camera becomes one placeholder of its full extent, whatever it
        // covers.
        if (c.camera_index < 0) out.push_back({c.x, c.y, c.w, c.h});
    }
    // In a 2x2 grid with one region {0,0,2,1} holding a camera, the cells (0,1) and (1,1) are
    // uncovered and become 1x1 placeholders in that order.
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            if (!used[static_cast<size_t>(y * cols + x)]) out.push_back({x, y, 1, 1});
    return out;
}

std::vector<int> layoutCameras(const LayoutRecord& layout, int cellCount) {
    std::vector<int> out;
    // Built from layoutViewItems, so it applies the same range and duplicate rules.
    for (const ViewItem& item : layoutViewItems(layout, cellCount)) out.push_back(item.camera);
    return out;
}

void layoutStreamOverrides(const LayoutRecord& layout, int (&out)[MAX_CAMERAS]) {
    // -1 stays for every camera no region names.
    std::fill(std::begin(out), std::end(out), -1);
    bool seen[MAX_CAMERAS] = {};
    for (int i = 0; i < regionCount(layout); ++i) {
        const LayoutCell& c = layout.cells[i];
        // The first region wins, as in layoutViewItems; indices are checked against MAX_CAMERAS
        // because out has that many slots.
        if (c.camera_index < 0 || c.camera_index >= MAX_CAMERAS || seen[c.camera_index]) continue;
        seen[c.camera_index] = true;
        out[c.camera_index] = c.stream;
    }
}

bool regionHoldsCamera(const LayoutCell& cell, int camera, std::string_view id) {
    // An empty id matches by index only.
    return cell.camera_index == camera || (!id.empty() && fixedText(cell.camera) == id);
}

const LayoutRecord* findLayout(const std::vector<LayoutRecord>& layouts, std::string_view id) {
    const auto it =
        std::find_if(layouts.begin(), layouts.end(), [id](const LayoutRecord& l) { return fixedText(l.id) == id; });
    return it == layouts.end() ? nullptr : &*it;
}

LayoutRecord* findLayout(std::vector<LayoutRecord>& layouts, std::string_view id) {
    // The const lookup is reused; dropping const is sound here because the caller's vector is
    // itself non-const.
    return const_cast<LayoutRecord*>(findLayout(std::as_const(layouts), id));
}

int layoutsHoldingCamera(const std::vector<LayoutRecord>& layouts, int camera, std::string_view id) {
    // Counts layouts, not regions: a layout with two regions holding the camera adds one.
    return static_cast<int>(std::count_if(layouts.begin(), layouts.end(), [camera, id](const LayoutRecord& l) {
        return std::any_of(l.cells, l.cells + regionCount(l),
                           [camera, id](const LayoutCell& c) { return regionHoldsCamera(c, camera, id); });
    }));
}

std::string emptyGridText(bool anyCamera, bool viewHasCells, bool layoutShown, bool placeholdersShown) {
    // A shown layout whose placeholders are visible needs no text even when it has no camera
    // cells.
    if (viewHasCells || (layoutShown && placeholdersShown)) return "";
    if (layoutShown) return "Empty layout.\nPress Edit (Ctrl+E) and drag cameras from the sidebar into the cells.";
    return anyCamera ? "No views open.\nDouble-click a camera or a layout in the sidebar."
                     : "No cameras configured.\nAdd one via Cameras > Add Camera...";
}

PixelRect emptyTextBox(int areaWidth, int areaHeight, int textWidth, int textHeight) {
    // Area 800x600 with text 200x40 gives a 204x44 box at 298,278; text wider than the area puts
    // the box at x 0.
    const int w = std::max(textWidth, 0) + 2 * EMPTY_TEXT_MARGIN;
    const int h = std::max(textHeight, 0) + 2 * EMPTY_TEXT_MARGIN;
    return {static_cast<float>(std::max(0, (areaWidth - w) / 2)), static_cast<float>(std::max(0, (areaHeight - h) / 2)),
            static_cast<float>(w), static_cast<float>(h)};
}
