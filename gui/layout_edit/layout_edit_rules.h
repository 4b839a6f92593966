#pragma once
// The rules of layout editing on a named layout's grid: the cell selection and
// how it grows to whole regions, the merge condition, merge, split, clear, a
// region's stream, putting a camera into a region, the grid cell under a point
// and which layout ids may be made. Pure functions over the shared record.

#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "boundary/state_records.h"
#include "gui/auto_grid.h"

// A grid cell as (column, row); a selection is ordered by column, then row.
using GridCell = std::pair<int, int>;
using CellSelection = std::set<GridCell>;
inline constexpr GridCell NO_GRID_CELL{-1, -1};

// Index of the first region (in record order) that contains (x, y); -1 none.
int regionIndexAt(const LayoutRecord& layout, int x, int y);
GridRegion regionOf(const LayoutCell& cell);

// Every grid cell of the region.
void selectRegion(CellSelection& selection, GridRegion region);
// All cells of the region selected: remove them; otherwise add them; then grow to whole regions.
void toggleRegion(CellSelection& selection, GridRegion region, const LayoutRecord& layout);
// One pass over the regions in order: a region with any selected cell gets all of them selected.
void expandToRegions(CellSelection& selection, const LayoutRecord& layout);
// Every cell of the rectangle spanned by two cells, both inclusive, either direction.
CellSelection spannedCells(GridCell a, GridCell b);

// At least two cells forming a full rectangle.
bool canMerge(const CellSelection& selection);

enum class MergeOutcome {
    Nothing,     // not mergeable, or already one region of that shape
    TwoCameras,  // more than one touched region holds a camera: nothing changed
    Merged,
};
// Merges the selection's regions (and uncovered cells) into one region that
// keeps the camera and stream of the first touched region holding a camera.
MergeOutcome mergeSelection(LayoutRecord& layout, const CellSelection& selection);

// The first region at (x, y) loses its camera and stream. False when no region is there.
bool clearRegionAt(LayoutRecord& layout, int x, int y);
// The first region at (x, y) becomes 1 x 1 at its top-left corner, camera and stream kept.
bool splitRegionAt(LayoutRecord& layout, int x, int y);
// The first region at (x, y) gets the stream (-1 automatic).
bool setRegionStreamAt(LayoutRecord& layout, int x, int y, int stream);

enum class AssignOutcome {
    Unchanged,  // already there
    Moved,      // put into the target (and taken out of its old region)
    Swapped,    // the target's camera went to the old region
    Full,       // no region there and no room for one more
    IdTooLong,  // the camera id does not fit a region's id buffer: refused
};
// Puts the camera (index and id) into the region at (column, row); an
// uncovered cell gets a new 1 x 1 region first.
AssignOutcome assignCamera(LayoutRecord& layout, int camera, std::string_view cameraId, int column, int row);
const char* assignOutcomeName(AssignOutcome outcome);

// The grid cell under a point of the grid area; NO_GRID_CELL on a gap or outside.
GridCell gridCellAt(const GridGeometry& geometry, GridSize grid, double px, double py);

// An id a new layout may get: not empty, fits the id buffers, and does not
// break the saved tab list (no ',', not "all" or "none", no "cam:" prefix).
bool isUsableLayoutId(const std::string& id);
