// The view's state changes and applyView, the selection, the status bar and
// the cameras the core is told are shown.
#include "gui/view_controller.h"

#include <algorithm>
#include <set>

#include <wx/wx.h>

#include "gui/bridge_state.h"
#include "gui/camera_cell.h"
#include "gui/camera_views.h"
#include "gui/core_link.h"
#include "gui/diag/gui_log.h"
#include "gui/layout_view.h"
#include "gui/sidebar/sidebar.h"
#include "gui/status_texts.h"
#include "gui/tab_keys.h"
#include "gui/video_input/ptz_input.h"
#include "gui/view_host.h"

ViewController::ViewController(wxFrame& owner, ViewHost& viewHost, PtzInput& ptzInput, ViewWidgets parts,
                               const std::vector<CameraCell*>& cellList, CameraViews& views)
    : frame(owner), host(viewHost), ptz(ptzInput), widgets(parts), cells(cellList), cameras(views) {
    // Columns, aspect and captions start from the stored state. Tabs and selection are set later.
    readState([this](const StateSnapshot& s) {
        layoutColumns = s.layout_columns;
        cellAspect = s.cell_aspect;
        showCaptions = s.show_captions != 0;
    });
    widgets.gridPanel->Bind(wxEVT_SIZE, &ViewController::onGridSize, this);
}

// Jobs run in this fixed order whatever bits are set. VIEW_PAGE, for example, runs titles,
// relayout, visible, marks and status, but not overrides or save.
void ViewController::applyView(unsigned jobs) {
    if (jobs & VIEW_TITLES) rebuildTabTitles();
    if (jobs & VIEW_OVERRIDES) applyViewOverrides();
    if (jobs & VIEW_RELAYOUT) relayout();
    if (jobs & VIEW_VISIBLE) updateVisibleCameras();
    if (jobs & VIEW_MARKS) host.syncMenuChecks();
    if (jobs & VIEW_STATUS) updateStatusBar();
    if (jobs & VIEW_SAVE) saveTabState();
}

void ViewController::setFullScreen(bool on) {
    // Full screen is changed only when it differs, so repeated calls cost nothing.
    if (frame.IsFullScreen() != on) frame.ShowFullScreen(on, wxFULLSCREEN_ALL);
}

void ViewController::toggleFullScreen() {
    const bool on = !frame.IsFullScreen();
    guiLog("[gui] full screen %s\n", on ? "ON" : "OFF");
    frame.ShowFullScreen(on, wxFULLSCREEN_ALL);
    applyView();
    // Full screen can leave the keyboard on no shown window; it goes back to the selected video or
    // the grid.
    ensureKeyboardFocus();
}

void ViewController::toggleFocusFullScreen() {
    // Leaving needs both modes on; any other mix enters both.
    if (focusView && frame.IsFullScreen()) {
        setFullScreen(false);
        focusView = false;
    } else {
        // With no selection the first valid camera is taken by setting the field directly, so none
        // of selectCamera's updates run.
        if (selectedCamera < 0) {
            for (int i = 0; i < cellCount(); ++i) {
                if (validCamera(i)) {
                    selectedCamera = i;
                    break;
                }
            }
        }
        focusView = true;
        setFullScreen(true);
    }
    applyView();
}

void ViewController::enterStartupFullScreen() {
    if (frame.IsFullScreen()) return;
    guiLog("[gui] startup: entering full screen (option)\n");
    setFullScreen(true);
    applyView();
}

void ViewController::toggleFocusView() {
    focusView = !focusView;
    // Leaving focus view also leaves full screen.
    if (!focusView) setFullScreen(false);
    // When no valid camera exists, focus view stays on with the invalid selection.
    if (focusView && !validCamera(selectedCamera)) {
        // Never focus a deleted camera: take the first one that is not deleted.
        for (int i = 0; i < cellCount(); ++i) {
            if (validCamera(i)) {
                selectCamera(i);
                break;
            }
        }
    }
    applyView();
}

// Escape steps down one level: full screen first, then focus view. With neither on, nothing is
// refreshed.
void ViewController::escape() {
    if (frame.IsFullScreen())
        setFullScreen(false);
    else if (focusView)
        focusView = false;
    else
        return;
    applyView();
}

void ViewController::setCaptions(bool on) {
    showCaptions = on;
    editState([on](StateSnapshot& s) { s.show_captions = on ? 1 : 0; });
    for (CameraCell* cell : cells) cell->setCaptionsShown(showCaptions);
    applyView();
    CoreLink::settingsChanged();
}

void ViewController::setGridColumns(int columns) {
    layoutColumns = columns;
    editState([columns](StateSnapshot& s) { s.layout_columns = columns; });
    // The column count changes the pages, so titles and visible cameras are refreshed too.
    applyView(VIEW_PAGE);
    CoreLink::settingsChanged();
}

void ViewController::setCellAspect(int aspect) {
    cellAspect = aspect;
    editState([aspect](StateSnapshot& s) { s.cell_aspect = aspect; });
    // Aspect changes only where cells sit, so relayout alone runs.
    relayout();
    CoreLink::settingsChanged();
}

void ViewController::stepPage(int delta) {
    if (!isAllCamerasTab()) return;
    const int pages = pageCount(liveCameraCount(), layoutColumns);
    if (pages <= 1) return;
    // Wraps both ways: with 3 pages at page 0 and delta -1, (0-1)%3 is -1, so the result is
    // (3-1)%3 = 2.
    pageIndex = (pages + (pageIndex + delta) % pages) % pages;
    // Paging always leaves focus view.
    focusView = false;
    applyView(VIEW_PAGE);
}

void ViewController::ensureKeyboardFocus() {
    wxWindow* focus = wxWindow::FindFocus();
    // A focus already on a shown window inside the frame is kept.
    if (focus && (focus == &frame || frame.IsDescendant(focus)) && focus->IsShownOnScreen()) return;
    // Otherwise the selected camera's video takes it when its cell is shown, else the grid panel.
    if (selectedCamera >= 0 && selectedCamera < cellCount() && cells[static_cast<size_t>(selectedCamera)]->IsShown())
        cells[static_cast<size_t>(selectedCamera)]->video()->SetFocus();
    else
        widgets.gridPanel->SetFocus();
}

bool ViewController::validCamera(int camera) const {
    if (camera < 0 || camera >= cellCount()) return false;
    // Valid means a cell exists, the state holds a record and it is not marked deleted.
    return readState(
        [camera](const StateSnapshot& s) { return camera < s.camera_count && s.cameras[camera].deleted == 0; });
}

std::string ViewController::cameraName(int camera) const {
    return readState([camera](const StateSnapshot& s) {
        // "?" for any camera without a record, including -1.
        if (camera < 0 || camera >= s.camera_count || camera >= MAX_CAMERAS) return std::string("?");
        return std::string(s.cameras[camera].name);
    });
}

void ViewController::selectCamera(int camera) {
    if (!validCamera(camera)) return;
    // PTZ holds are ended before the field changes, and only when the selection really moves.
    if (camera != selectedCamera) ptz.selectionChanged();
    selectedCamera = camera;
    for (CameraCell* cell : cells) {
        // setSelected runs only for cells whose mark must change.
        if (cell->selected != (cell->camera == camera)) cell->setSelected(cell->camera == camera);
    }
    widgets.sidebar->selectCameraItem(camera);
    rebuildStreamMenu(camera);
    updateStatusBar();
    host.cameraSelected(camera);
}

void ViewController::cellsBuilt() {
    const int count = cellCount();
    // An out-of-range selection falls back to the first cell, or -1 with no cells.
    if (selectedCamera < 0 || selectedCamera >= count) selectedCamera = count > 0 ? 0 : -1;
    relayout();
    for (int i = 0; i < count; ++i) updateCellCaption(i);
    updateStatusBar();
    // The selection is reapplied for the sidebar, stream menu and host. Since the camera is
    // unchanged, PTZ holds are kept.
    if (selectedCamera >= 0) selectCamera(selectedCamera);
}

void ViewController::aspectChanged() {
    // The relayout is queued, not run, and only for the fill aspect with columns at 0.
    if (cellAspect == CELL_ASPECT_FILL && layoutColumns == 0) queueRelayout();
}

void ViewController::updateStatusBar() {
    StatusBarInputs in;
    const int cellsHeld = cellCount();
    readState([&](const StateSnapshot& s) {
        // Streaming counts only cameras that have both a cell and a record. The camera total
        // counts every record up to MAX_CAMERAS that is not deleted.
        const int limit = std::min(cellsHeld, s.camera_count);
        for (int i = 0; i < limit; ++i)
            if (!s.cameras[i].deleted && isStreamingStatus(cameras[i].statusText)) ++in.streaming;
        for (int i = 0; i < s.camera_count && i < MAX_CAMERAS; ++i)
            if (!s.cameras[i].deleted) ++in.cameras;
    });
    in.focusView = focusView;
    in.selectedCamera = selectedCamera;
    in.selectedName = cameraName(selectedCamera);
    LayoutRecord layout;
    in.layoutShown = currentLayout(layout);
    if (in.layoutShown) {
        std::set<int> streamingCams;
        // Region count is clamped to 0..MAX_LAYOUT_CELLS. A set makes a camera shown in two
        // regions stream once, while filled counts each non-empty region.
        for (int i = 0; i < std::clamp(layout.cell_count, 0, MAX_LAYOUT_CELLS); ++i) {
            const int c = layout.cells[i].camera_index;
            if (c < 0) continue;
            ++in.layoutFilled;
            if (c < cellsHeld && isStreamingStatus(cameras[c].statusText)) streamingCams.insert(c);
        }
        // The unclamped region count is reported as stored.
        in.layoutRegions = layout.cell_count;
        in.layoutStreaming = static_cast<int>(streamingCams.size());
    }
    in.allCamerasTab = isAllCamerasTab();
    in.layoutColumns = layoutColumns;
    in.pageIndex = pageIndex;
    in.fullScreen = frame.IsFullScreen();
    frame.SetStatusText(wxString::FromUTF8(leftStatusText(in)), 0);
    // The right part is written only for a selected camera with a cell; otherwise it keeps its
    // earlier text.
    if (selectedCamera >= 0 && selectedCamera < cellsHeld)
        frame.SetStatusText(wxString::FromUTF8(rightStatusText(in.selectedName, cameras[selectedCamera].statusText)),
                            1);
}

void ViewController::updateVisibleCameras() {
    std::vector<uint32_t> list;
    const std::string key = activeKey();
    // The all-cameras tab sends its page, a camera tab its camera, and a layout tab its cameras.
    // With no tab, focus view sends only the selection.
    if (!key.empty()) {
        if (key == ALL_TAB_KEY) {
            for (int c : allCamerasPage()) list.push_back(static_cast<uint32_t>(c));
        } else if (isCameraTabKey(key)) {
            const int c = cameraIndexFromTabKey(key);
            if (c >= 0) list.push_back(static_cast<uint32_t>(c));
        } else {
            LayoutRecord layout;
            if (currentLayout(layout))
                for (int c : layoutCameras(layout, cellCount())) list.push_back(static_cast<uint32_t>(c));
        }
    } else if (focusView && selectedCamera >= 0 && selectedCamera < cellCount()) {
        list.push_back(static_cast<uint32_t>(selectedCamera));
    }
    // Cameras shown besides the view's own: the one in focus, and those whose recording start is being prepared.
    const auto addOnce = [&list](int c) {
        // addOnce skips duplicates and stops at MAX_CAMERAS entries.
        if (list.size() < MAX_CAMERAS && std::find(list.begin(), list.end(), static_cast<uint32_t>(c)) == list.end())
            list.push_back(static_cast<uint32_t>(c));
    };
    if (focusCamera >= 0 && focusCamera < cellCount()) addOnce(focusCamera);
    for (int c = 0; c < cellCount(); ++c)
        if (host.recordStartPreparing(c)) addOnce(c);
    // The whole list replaces what the core was told before.
    CoreLink::activeView(list);
}
