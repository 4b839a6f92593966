#pragma once
// What a named layout shows: which camera goes into which region, and which
// regions stay empty (covered by placeholders while editing or dragging).
// Pure functions over the shared layout record.

#include <string>
#include <string_view>
#include <vector>

#include "boundary/state_records.h"
#include "gui/auto_grid.h"

struct ViewItem {
    int camera = -1;
    GridRegion region;
};

// Cameras of a layout in region order: a camera named by several regions is
// shown in its first region only; indices outside 0..cellCount-1 are skipped.
std::vector<ViewItem> layoutViewItems(const LayoutRecord& layout, int cellCount);

// Placeholder regions: every region without a camera, then every grid cell
// that no region covers (row by row).
std::vector<GridRegion> layoutPlaceholders(const LayoutRecord& layout);

// Distinct camera indices of a layout's regions, in region order, within 0..cellCount-1.
std::vector<int> layoutCameras(const LayoutRecord& layout, int cellCount);

// Per-camera stream overrides of a layout (-1 none); a camera named by several
// regions takes the stream of its first region, the one it is shown in.
void layoutStreamOverrides(const LayoutRecord& layout, int (&out)[MAX_CAMERAS]);

// Whether a region holds the camera: by its index, or by the camera id stored
// in the region (an empty id matches by index only).
bool regionHoldsCamera(const LayoutCell& cell, int camera, std::string_view id);

// The layout with the id, or null: the one lookup of a layout by its id.
LayoutRecord* findLayout(std::vector<LayoutRecord>& layouts, std::string_view id);
const LayoutRecord* findLayout(const std::vector<LayoutRecord>& layouts, std::string_view id);

// How many layouts have at least one region that holds the camera.
int layoutsHoldingCamera(const std::vector<LayoutRecord>& layouts, int camera, std::string_view id);

// The text of the empty grid, "" when there is something to see: the view's
// camera cells, or a shown layout's placeholders. A layout without cameras
// and without its placeholders says how to fill it.
std::string emptyGridText(bool anyCamera, bool viewHasCells, bool layoutShown, bool placeholdersShown);

// Room around the empty-grid text on each side, for the label's own rounding
// of the measured lines.
constexpr int EMPTY_TEXT_MARGIN = 2;

// Where the empty-grid text goes: its measured size (every line, in the font it
// is drawn with) plus the margin on each side, centred in the area, never left
// of or above it.
PixelRect emptyTextBox(int areaWidth, int areaHeight, int textWidth, int textHeight);
