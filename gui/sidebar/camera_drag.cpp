/*
 * Runs dragging a camera from the sidebar tree or from a video panel onto the layout grid or into
 * the tree. Tree drags arrive through the sidebar callbacks wired in the constructor. Video-panel
 * drags are found here from mouse events: a captured press becomes a drag once the pointer passes
 * DRAG_THRESHOLD. Both paths run begin, then move repeatedly, then finish, where end clears the
 * label, the hover highlights and the drag state. draggedCamera is -1 when no drag runs, and
 * dragCandidate and dragCaptureWindow track the press and the panel holding the mouse.
 */
#include "gui/sidebar/camera_drag.h"

#include <algorithm>
#include <string>

#include <wx/popupwin.h>
#include <wx/wx.h>

#include "foundation/fixed_text.h"
#include "gui/bridge_state.h"
#include "gui/camera_cell.h"
#include "gui/diag/gui_log.h"
#include "gui/layout_edit/layout_editor.h"
#include "gui/layout_view.h"
#include "gui/placeholder_cell.h"
#include "gui/sidebar/camera_drag_tree.h"
#include "gui/sidebar/device_tree.h"
#include "gui/sidebar/sidebar.h"
#include "gui/tab_keys.h"
#include "gui/theme.h"
#include "gui/video_input/ptz_input.h"
#include "gui/video_panel.h"
#include "gui/view_controller.h"

namespace {
constexpr int DRAG_THRESHOLD = 4;  // pixels the pointer may move before a press becomes a drag

// Half-open bounds: a region with x=2 and w=3 contains columns 2, 3 and 4 but not 5.
bool regionContains(const GridRegion& r, GridCell c) {
    return c.first >= r.x && c.first < r.x + r.w && c.second >= r.y && c.second < r.y + r.h;
}
}  // namespace

CameraDrag::CameraDrag(const CameraDragParts& given)
    : parts(given), view(given.view), cells(given.cells), editor(given.editor) {
    // The callbacks capture this, so the sidebar must not call them once this object is gone.
    parts.sidebar.onCameraDragStart = [this](int camera) { begin(camera); };
    parts.sidebar.onCameraDragMove = [this](wxPoint screen) { move(screen); };
    parts.sidebar.onCameraDragEnd = [this](wxPoint screen, bool dropped) { finish(screen, dropped); };
    bindTreeDrag(parts.sidebar);
}

// A label still up from an unfinished drag goes with the object.
CameraDrag::~CameraDrag() {
    if (dragLabel) dragLabel->Destroy();
}

void CameraDrag::begin(int camera) {
    draggedCamera = camera;
    showLabel(camera);
    view.setCameraDragShown(true);
    guiLog("[gui] camera drag begin: camera %d\n", camera);
}

void CameraDrag::showLabel(int camera) {
    // A label left from an earlier drag is destroyed first, so only one shows.
    if (dragLabel) dragLabel->Destroy();
    // An index outside the snapshot's camera count gives an empty name, and the label still shows.
    const std::string name = readState([camera](const StateSnapshot& s) {
        return camera >= 0 && camera < s.camera_count ? std::string(fixedText(s.cameras[camera].name)) : std::string();
    });
    dragLabel = new wxPopupWindow(&parts.frame, wxBORDER_NONE);
    auto* panel = new wxPanel(dragLabel);
    panel->SetBackgroundColour(Theme::accent);
    auto* text = new wxStaticText(panel, wxID_ANY, wxString::FromUTF8(name));
    text->SetForegroundColour(*wxWHITE);
    text->SetBackgroundColour(Theme::accent);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(text, 0, wxALL, 6);
    panel->SetSizerAndFit(sizer);
    dragLabel->SetClientSize(panel->GetSize());
    // Alpha 210 of 255 leaves the label slightly see-through.
    dragLabel->SetTransparent(210);
    // The offset 14,18 puts the label below and right of the pointer, and move keeps the same
    // offset.
    dragLabel->Position(wxGetMousePosition() + wxPoint(14, 18), wxSize(0, 0));
    dragLabel->Show();
}

void CameraDrag::move(wxPoint screen) {
    if (draggedCamera < 0) return;
    cameraDropTarget(parts.sidebar, screen);  // the tree shows where the camera would land
    if (dragLabel) dragLabel->Move(screen.x + 14, screen.y + 18);
    setHover(view.gridHitTest(parts.grid.ScreenToClient(screen)));
}

void CameraDrag::setHover(GridCell cell) {
    // Nothing is recomputed while the pointer stays in the same grid cell.
    if (cell == dragHoverCell) return;
    dragHoverCell = cell;
    for (PlaceholderCell* p : view.placeholderCells()) p->setDropTarget(cell != NO_GRID_CELL && regionContains(p->region, cell));
    int target = -1;
    LayoutRecord layout;
    if (cell != NO_GRID_CELL && view.currentLayout(layout)) {
        // The count is clamped into 0..MAX_LAYOUT_CELLS, so a stored count never indexes past the
        // cells array.
        for (int i = 0; i < std::clamp(layout.cell_count, 0, MAX_LAYOUT_CELLS); ++i) {
            const LayoutCell& c = layout.cells[i];
            // Regions not under the cell, empty ones and the dragged camera's own are skipped. The
            // first other region under the cell ends the search, and its camera becomes the target
            // only if its index is below the number of camera cells.
            if (!regionContains(regionOf(c), cell) || c.camera_index < 0 || c.camera_index == draggedCamera) continue;
            if (c.camera_index < static_cast<int>(cells.size())) target = c.camera_index;
            break;
        }
    }
    // Every cell is set, so the previous target loses its highlight: hovering camera 3's region
    // leaves only camera 3's cell marked.
    for (CameraCell* c : cells) c->setDropTarget(c->camera == target);
}

int CameraDrag::end(bool dropped) {
    // The camera is kept before the reset, so end can still report it after all drag state is
    // cleared.
    const int camera = draggedCamera;
    draggedCamera = -1;
    if (dragLabel) {
        dragLabel->Destroy();
        dragLabel = nullptr;
    }
    dragHoverCell = NO_GRID_CELL;
    for (PlaceholderCell* p : view.placeholderCells()) p->setDropTarget(false);
    for (CameraCell* c : cells) c->setDropTarget(false);
    view.setCameraDragShown(false);
    // -1 both when the drag was abandoned and when no drag was running.
    if (!dropped || camera < 0) {
        guiLog("[gui] camera drag ended without a drop: camera %d\n", camera);
        return -1;
    }
    return camera;
}

void CameraDrag::finish(wxPoint screen, bool dropped) {
    // The tree's drop target is copied before clearTreeDrop wipes it.
    const TreeDropTarget target = parts.sidebar.currentDrop;
    clearTreeDrop(parts.sidebar);
    const int camera = end(dropped);
    if (camera < 0) return;
    guiLog("[gui] drop: camera=%d screen=%d,%d over_tree=%d kind=%d cam=%d folder=%d parent=%d\n", camera, screen.x,
           screen.y, target.overTree ? 1 : 0, target.kind, target.camera, target.folder, target.parentFolder);
    if (!target.overTree) {
        dropOnGrid(camera, screen);
        return;
    }
    guiLog("[gui] cameraDragEnd: camera=%d tree target kind=%d\n", camera, target.kind);
    // Kinds 2 and 3 drop beside a camera row, with kind 3 passing true. Kind 4 passes camera -1,
    // true and folder -1, kind 1 moves the camera into a folder, and any other kind does nothing.
    if (target.kind == 2 || target.kind == 3)
        parts.tree.dropCamera(camera, target.camera, target.kind == 3, target.parentFolder);
    else if (target.kind == 4)
        parts.tree.dropCamera(camera, -1, true, -1);
    else if (target.kind == 1)
        parts.tree.moveCameraToFolder(camera, target.folder);
}

// Puts the camera into the region under the point; the view is refreshed and
// saved even when nothing changed.
void CameraDrag::dropOnGrid(int camera, wxPoint screen) {
    // The grid is hit-tested again at the release point rather than reusing the hover cell.
    const GridCell cell = view.gridHitTest(parts.grid.ScreenToClient(screen));
    guiLog("[gui] cameraDragEnd: camera=%d screen=%d,%d unit=%d,%d\n", camera, screen.x, screen.y, cell.first,
           cell.second);
    // A release off the grid gives a negative column, and camera numbers at or past MAX_CAMERAS
    // are not placed.
    if (camera >= MAX_CAMERAS || cell.first < 0) return;
    const std::string id = readState([camera](const StateSnapshot& s) {
        return camera < s.camera_count ? std::string(fixedText(s.cameras[camera].id)) : std::string();
    });
    if (id.empty()) return;
    const std::string key = view.activeKey();
    // Only a layout tab takes a drop, so an empty key, ALL_TAB_KEY or a camera tab key returns.
    if (key.empty() || key == ALL_TAB_KEY || isCameraTabKey(key)) return;
    bool found = false;
    // found records whether the active key still names a layout. If it does not, the edit yields
    // Unchanged and the editor is not refreshed.
    const AssignOutcome outcome = editLayouts([&](std::vector<LayoutRecord>& layouts) {
        LayoutRecord* l = findLayout(layouts, key);
        found = l != nullptr;
        return l ? assignCamera(*l, camera, id, cell.first, cell.second) : AssignOutcome::Unchanged;
    });
    if (!found) return;
    if (outcome == AssignOutcome::IdTooLong)
        guiLog("[gui] drop: camera %d has an id of %d bytes, too long for a layout region; not placed\n", camera,
               static_cast<int>(id.size()));
    else
        guiLog("[gui] drop: camera %d into region at %d,%d: %s\n", camera, cell.first, cell.second,
               assignOutcomeName(outcome));
    editor.regionsChanged();
}

void CameraDrag::bindVideo(VideoPanel* video) {
    video->Bind(wxEVT_LEFT_DOWN, [this, video](wxMouseEvent& e) { videoLeftDown(video, e); });
    video->Bind(wxEVT_MOTION, [this, video](wxMouseEvent& e) { videoMotion(video, e); });
    video->Bind(wxEVT_LEFT_UP, [this, video](wxMouseEvent& e) { videoLeftUp(video, e); });
    video->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this, video](wxMouseCaptureLostEvent& e) {
        videoCaptureLost(video);
        e.Skip();  // an area-zoom band on this panel ends too
    });
}

void CameraDrag::videoLeftDown(VideoPanel* video, wxMouseEvent& e) {
    e.Skip();  // selection and focus are the frame's
    GridRegion region;
    const bool inRegion = editor.regionOfCamera(video->camera, region);
    // Ctrl-click only toggles selection in edit mode and never starts a drag, leaving
    // dragCandidate as it was.
    if (e.ControlDown()) {
        if (view.inEditMode() && inRegion) editor.toggleRegionSelection(region);
        return;
    }
    // Any earlier candidate is cleared first, so a refused press cannot later start a drag.
    dragCandidate = -1;
    // An armed area zoom owns the press: it draws a box, not a drag.
    if (parts.ptz.areaZoomArmed() || view.inFocusView() || draggedCamera >= 0 || !inRegion) return;
    dragCandidate = video->camera;
    dragStartScreen = video->ClientToScreen(e.GetPosition());
    // The capture keeps motion and release coming to this panel off its edges, and videoMotion
    // needs it before starting a drag.
    if (!video->HasCapture()) video->CaptureMouse();
}

void CameraDrag::videoMotion(VideoPanel* video, wxMouseEvent& e) {
    e.Skip();
    const wxPoint screen = video->ClientToScreen(e.GetPosition());
    // Once dragging, motion from the capturing panel only moves the drag.
    if (video == dragCaptureWindow && draggedCamera >= 0) {
        move(screen);
        return;
    }
    if (video->camera != dragCandidate || !e.LeftIsDown()) return;
    // Each axis is checked alone: a move of 4,4 stays a press, while 5,0 starts the drag.
    if (std::abs(screen.x - dragStartScreen.x) <= DRAG_THRESHOLD &&
        std::abs(screen.y - dragStartScreen.y) <= DRAG_THRESHOLD)
        return;
    // The candidate is cleared even when the panel lacks capture, so later motion does not retry.
    dragCandidate = -1;
    if (!video->HasCapture()) return;
    dragCaptureWindow = video;
    begin(video->camera);
    move(screen);
}

void CameraDrag::videoLeftUp(VideoPanel* video, wxMouseEvent& e) {
    e.Skip();
    dragCandidate = -1;
    if (video->HasCapture()) video->ReleaseMouse();
    // Release always ends the press and the capture, but only the panel that started the drag
    // finishes it, as a drop at the release point.
    if (video != dragCaptureWindow) return;
    dragCaptureWindow = nullptr;
    finish(video->ClientToScreen(e.GetPosition()), true);
}

// Another window took the mouse: the press or the drag ends without a drop.
void CameraDrag::videoCaptureLost(VideoPanel* video) {
    dragCandidate = -1;
    if (video != dragCaptureWindow) return;
    dragCaptureWindow = nullptr;
    // With dropped false, end returns -1, so the point -1,-1 is never used for placement.
    finish(wxPoint(-1, -1), false);
}
