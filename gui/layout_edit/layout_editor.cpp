/*
 * Turns mouse events on the layout grid's placeholder cells and camera cells into selection
 * changes and layout edits. leftDown, motion and leftUp run a drag-select while the pressed
 * placeholder holds the mouse capture. The selection lives in selected, and refreshSelection
 * pushes its marks to the placeholders and camera cells. Context menus offer clear, stream, merge,
 * split and full screen. Every record change goes through editShownLayout, which edits the active
 * layout and, on a change, clears the selection and tells the view and the core.
 */
#include "gui/layout_edit/layout_editor.h"

#include <algorithm>

#include <wx/wx.h>

#include "gui/bridge_state.h"
#include "gui/camera_cell.h"
#include "gui/camera_views.h"
#include "gui/command_ids.h"
#include "gui/core_link.h"
#include "gui/diag/gui_log.h"
#include "gui/layout_view.h"
#include "gui/placeholder_cell.h"
#include "gui/stream_menu_items.h"
#include "gui/tab_keys.h"
#include "gui/ui_text.h"
#include "gui/view_controller.h"

namespace {
const char* const MERGE_REFUSED = "Merge needs the cells to hold at most one camera \u2014 clear the extras first";

bool isLayoutKey(const std::string& key) { return !key.empty() && key != ALL_TAB_KEY && !isCameraTabKey(key); }

void releasePlaceholderCapture() {
    // Only a capture held by a placeholder is released; a capture held by any other window is left
    // alone.
    if (auto* holder = dynamic_cast<PlaceholderCell*>(wxWindow::GetCapture())) holder->ReleaseMouse();
}
}  // namespace

LayoutEditor::LayoutEditor(wxFrame& owner, ViewController& v, const std::vector<CameraCell*>& cellList,
                           CameraViews& views)
    : frame(owner), view(v), cells(cellList), cameras(views) {}

void LayoutEditor::toggleEditMode(bool on) {
    LayoutRecord layout;
    const bool layoutShown = view.currentLayout(layout);
    // Edit mode needs a shown layout; asking for it without one shows a message and leaves the
    // mode off.
    const bool target = on && layoutShown;
    if (on && !layoutShown) frame.SetStatusText("Open a layout tab to edit it", 1);
    // When the mode does not change, the view is set again and its marks redrawn, but nothing is
    // stored.
    if (target == view.inEditMode()) {
        view.setEditMode(target);
        view.applyView(VIEW_MARKS);
        return;
    }
    const std::string key = view.activeKey();
    editLayouts([&key, target](std::vector<LayoutRecord>& layouts) {
        // The edit flag is written into the active layout's record before the core is told that
        // settings changed.
        if (LayoutRecord* l = findLayout(layouts, key)) l->edit = target ? 1 : 0;
    });
    CoreLink::settingsChanged();
    view.setEditMode(target);
    if (!target) {
        selected.clear();
        endDragSelect();
        refreshSelection();
    }
    guiLog("[gui] layout edit mode %s\n", target ? "ON" : "OFF");
    view.applyView(VIEW_MARKS);
    frame.SetStatusText(target ? "Layout edit mode: select cells, right-click for merge/split/clear"
                               : "Layout edit mode off",
                        1);
}

void LayoutEditor::attach(PlaceholderCell* p) {
    p->onLeftDown = [this](PlaceholderCell* c, wxMouseEvent& e) { leftDown(c, e); };
    p->onMotion = [this](PlaceholderCell* c, wxMouseEvent& e) { motion(c, e); };
    p->onLeftUp = [this](PlaceholderCell* c, wxMouseEvent& e) { leftUp(c, e); };
    p->onRightDown = [this](PlaceholderCell* c, wxMouseEvent& e) { rightDown(c, e); };
    p->onCaptureLost = [this](PlaceholderCell* c) { captureLost(c); };
    p->setSelected(selected.count({p->region.x, p->region.y}) != 0);  // a rebuild keeps the selection's marks
}

void LayoutEditor::viewChanged() {
    selected.clear();
    endDragSelect();
    refreshSelection();
}

void LayoutEditor::endDragSelect() {
    if (!dragSelecting) return;
    dragSelecting = false;
    releasePlaceholderCapture();
}

void LayoutEditor::leftDown(PlaceholderCell* p, wxMouseEvent& e) {
    if (!view.inEditMode()) return;
    LayoutRecord layout;
    if (!view.currentLayout(layout)) return;
    // Ctrl toggles the region without starting a drag.
    if (e.ControlDown()) {
        toggleRegion(selected, p->region, layout);
    } else {
        // A press on an already selected region keeps the selection for the drag that may follow;
        // otherwise the selection becomes this region, grown to whole regions.
        if (!selected.count({p->region.x, p->region.y})) {
            selected.clear();
            selectRegion(selected, p->region);
            expandToRegions(selected, layout);
        }
        dragSelecting = true;
        // The anchor is the pressed region's top-left cell, not the cell under the pointer.
        dragAnchor = {p->region.x, p->region.y};
        // While the capture is held, motion events keep arriving at this placeholder as the
        // pointer crosses other cells.
        if (!p->HasCapture()) p->CaptureMouse();
    }
    refreshSelection();
}

void LayoutEditor::motion(PlaceholderCell* p, wxMouseEvent& e) {
    if (!view.inEditMode() || !dragSelecting || !e.LeftIsDown()) return;
    // The position is carried to the placeholder's parent through screen coordinates, because the
    // hit test works in grid coordinates.
    const wxPoint inGrid = p->GetParent()->ScreenToClient(p->ClientToScreen(e.GetPosition()));
    const GridCell hit = view.gridHitTest(inGrid);
    if (hit == NO_GRID_CELL) return;
    LayoutRecord layout;
    if (!view.currentLayout(layout)) return;
    // Example: anchor (1, 1) and hit (3, 0) span columns 1 to 3 and rows 0 to 1, and the selection
    // then grows to every region those six cells touch.
    CellSelection next = spannedCells(dragAnchor, hit);
    expandToRegions(next, layout);
    // An equal selection skips the refresh, so motion inside one cell repaints nothing.
    if (next == selected) return;
    selected = std::move(next);
    refreshSelection();
}

void LayoutEditor::leftUp(PlaceholderCell*, wxMouseEvent&) {
    if (!view.inEditMode()) return;
    if (dragSelecting) guiLog("[gui] layout selection: %d cells\n", static_cast<int>(selected.size()));
    endDragSelect();
}

// The capture went elsewhere (a popup, another program): the drag-select ends
// where it stands, and the mouse is not released a second time.
void LayoutEditor::captureLost(PlaceholderCell*) {
    if (dragSelecting) guiLog("[gui] layout selection: capture lost\n");
    dragSelecting = false;
}

void LayoutEditor::rightDown(PlaceholderCell* p, wxMouseEvent&) {
    if (!view.inEditMode()) return;
    // An unselected region replaces the selection, without growth; a region already selected keeps
    // a multi-region selection in place for Merge.
    if (!selected.count({p->region.x, p->region.y})) {
        selected.clear();
        selectRegion(selected, p->region);
        refreshSelection();
    }
    // Camera -1 leaves out Clear Cell and Cell Stream; Split is enabled only for a region larger
    // than 1 x 1.
    showCellMenu(p, -1, p->region.x, p->region.y, p->region.w > 1 || p->region.h > 1);
}

void LayoutEditor::toggleRegionSelection(GridRegion region) {
    LayoutRecord layout;
    if (!view.currentLayout(layout)) return;
    toggleRegion(selected, region, layout);
    refreshSelection();
}

void LayoutEditor::refreshSelection() {
    for (PlaceholderCell* p : view.placeholderCells()) p->setSelected(selected.count({p->region.x, p->region.y}) != 0);
    LayoutRecord layout;
    const int cellCount = static_cast<int>(cells.size());
    if (!view.currentLayout(layout)) {
        for (CameraCell* cell : cells) cell->setInLayoutSelection(false);
        return;
    }
    // A camera cell is marked when any cell of its region is selected; camera indices outside the
    // cell list are skipped.
    for (int i = 0; i < std::clamp(layout.cell_count, 0, MAX_LAYOUT_CELLS); ++i) {
        const LayoutCell& c = layout.cells[i];
        if (c.camera_index < 0 || c.camera_index >= cellCount) continue;
        CellSelection region;
        selectRegion(region, regionOf(c));
        const bool any = std::any_of(region.begin(), region.end(),
                                     [this](const GridCell& g) { return selected.count(g) != 0; });
        cells[static_cast<size_t>(c.camera_index)]->setInLayoutSelection(any);
    }
}

bool LayoutEditor::regionOfCamera(int camera, GridRegion& out) const {
    LayoutRecord layout;
    if (camera < 0 || !view.currentLayout(layout)) return false;
    for (int i = 0; i < std::clamp(layout.cell_count, 0, MAX_LAYOUT_CELLS); ++i) {
        if (layout.cells[i].camera_index != camera) continue;
        out = regionOf(layout.cells[i]);
        return true;
    }
    return false;
}

bool LayoutEditor::showRegionMenu(int camera) {
    GridRegion region;
    if (!regionOfCamera(camera, region)) return false;
    // In edit mode, a region that is not fully selected replaces the selection, so the menu's
    // commands apply to that region.
    if (view.inEditMode()) {
        CellSelection cellsOfRegion;
        selectRegion(cellsOfRegion, region);
        const bool all = std::all_of(cellsOfRegion.begin(), cellsOfRegion.end(),
                                     [this](const GridCell& g) { return selected.count(g) != 0; });
        if (!all) {
            selected = std::move(cellsOfRegion);
            refreshSelection();
        }
    }
    if (camera < static_cast<int>(cells.size()))
        showCellMenu(cells[static_cast<size_t>(camera)]->video(), camera, region.x, region.y,
                     region.w > 1 || region.h > 1);
    return true;
}

void LayoutEditor::showCellMenu(wxWindow* window, int camera, int x, int y, bool spans) {
    LayoutRecord layout;
    if (!view.currentLayout(layout)) return;
    const int at = regionIndexAt(layout, x, y);
    // The stream mark comes from the region at (x, y), and is -1 when no region is there.
    const int stream = at < 0 ? -1 : layout.cells[at].stream;
    const bool edit = view.inEditMode();
    wxMenu menu;
    if (camera >= 0) {
        if (edit) menu.Append(ID_LAYOUT_CLEAR, "Clear Cell");
        auto* streams = new wxMenu;
        appendStreamChoices(*streams, ID_LAYOUT_STREAM_AUTO, "Auto (grid preference)", ID_LAYOUT_STREAM_FIRST,
                            cameras[camera].profileNames, stream, false);
        menu.AppendSubMenu(streams, "Cell Stream");
        if (edit) menu.AppendSeparator();
    }
    if (edit) {
        menu.Append(ID_LAYOUT_MERGE, "Merge Selected Cells");
        // The selection is checked here only for shape; mergeSelection checks it again and also
        // refuses two cameras.
        menu.Enable(ID_LAYOUT_MERGE, canMerge(selected));
        menu.Append(ID_LAYOUT_SPLIT, "Split Region");
        menu.Enable(ID_LAYOUT_SPLIT, spans);
    }
    menu.AppendSeparator();
    menu.Append(ID_CELL_FULL_SCREEN, frame.IsFullScreen() ? "Exit Full Screen\tF11" : "Enter Full Screen\tF11");
    // The menu runs modally and returns the chosen id, or wxID_NONE when it is closed without a
    // choice.
    const int id = window->GetPopupMenuSelectionFromUser(menu, window->ScreenToClient(wxGetMousePosition()));
    if (id != wxID_NONE) runMenuCommand(id, x, y);
}

void LayoutEditor::runMenuCommand(int id, int x, int y) {
    guiLog("[gui] layout region command %d at %d,%d\n", id, x, y);
    if (id == ID_CELL_FULL_SCREEN) {
        view.toggleFullScreen();
    } else if (id == ID_LAYOUT_CLEAR) {
        editShownLayout([x, y](LayoutRecord& l) { return clearRegionAt(l, x, y); });
    } else if (id == ID_LAYOUT_SPLIT) {
        editShownLayout([x, y](LayoutRecord& l) { return splitRegionAt(l, x, y); });
    } else if (id == ID_LAYOUT_MERGE) {
        merge();
    } else if (id >= ID_LAYOUT_STREAM_AUTO && id <= ID_LAYOUT_STREAM_LAST) {
        // The stream is the offset from ID_LAYOUT_STREAM_FIRST: FIRST gives stream 0, and FIRST +
        // 2 gives stream 2.
        const int stream = id - ID_LAYOUT_STREAM_FIRST;
        editShownLayout([x, y, stream](LayoutRecord& l) { return setRegionStreamAt(l, x, y, stream); });
    }
}

void LayoutEditor::merge() {
    MergeOutcome outcome = MergeOutcome::Nothing;
    const CellSelection cellsToMerge = selected;
    editShownLayout([&outcome, &cellsToMerge](LayoutRecord& l) {
        outcome = mergeSelection(l, cellsToMerge);
        return outcome == MergeOutcome::Merged;
    });
    // Only a refusal is reported. Nothing stays silent, and a successful merge has already been
    // refreshed through editShownLayout.
    if (outcome != MergeOutcome::TwoCameras) return;
    guiLog("[gui] merge refused: more than one camera in the selection\n");
    frame.SetStatusText(wxString::FromUTF8(MERGE_REFUSED), 0);
}

template <class F>
bool LayoutEditor::editShownLayout(F&& change) {
    const std::string key = view.activeKey();
    if (!isLayoutKey(key)) return false;
    // change runs on the stored record found by key; a key with no layout counts as no change.
    const bool changed = editLayouts([&key, &change](std::vector<LayoutRecord>& layouts) {
        LayoutRecord* l = findLayout(layouts, key);
        return l ? change(*l) : false;
    });
    // Only a real change clears the selection and notifies, so a command that did nothing keeps
    // the selection for another try.
    if (changed) editRefresh();
    return changed;
}

void LayoutEditor::editRefresh() {
    // Region shapes may have changed, so the old selection is dropped before the marks are
    // redrawn.
    selected.clear();
    endDragSelect();
    refreshSelection();
    view.layoutEdited();
    CoreLink::settingsChanged();
}
